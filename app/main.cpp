// The program's start: answer --help and --version without a display, measure the reference
// file, make the search run (and with it the empty word list), then open the window and run its
// event loop until the user closes it.

#include "Main.h"
#include "LineReader.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "ProgramTitle.h"
#include "ReferenceName.h"
#include "SearchRun.h"
#include "StartArguments.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

constexpr const char* ProgramName = "morvane";

// The answer to --help or --version, or to a usage error, on a terminal: no window opens.
int Answer(const StartArguments& arguments) {
    if (arguments.Wanted == StartArguments::Request::BadUsage) {
        std::fprintf(stderr, "%s: %s\n%s", ProgramName, arguments.Problem.c_str(),
                     HelpHint(ProgramName).c_str());
        return 2;
    }
    const std::string text = arguments.Wanted == StartArguments::Request::ShowHelp
                                 ? StartUsageText()
                                 : VersionText(ProgramName);
    // A full disc or a closed descriptor is a failure, as GNU programs report it.
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: Erreur d'écriture\n", ProgramName);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const StartArguments arguments = StartArguments::Parse(argc, argv);
    if (arguments.Wanted != StartArguments::Request::OpenWindow) {
        return Answer(arguments);
    }

    const std::int32_t blockCount = MeasureBlockCount(ReferenceName::Default().Resolve());
    LineReader reader;
    SearchRun run(ReferenceName::Default(), blockCount, reader);

    QApplication application(argc, argv);
    // The desktop groups the window under its menu entry by these two names.
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MORVANE_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
    // Qt's own texts (the edit menus) in French like the rest of the window, where installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    // The window decides when the program ends: not before a running search has finished.
    QApplication::setQuitOnLastWindowClosed(false);
    TMainForm form(run, TitleFromProgramFile(QCoreApplication::applicationFilePath()));
    QObject::connect(&form, &TMainForm::EndRequested, &application,
                     [] { QCoreApplication::exit(0); });
    form.show();
    QApplication::exec();
    return 0;
}
