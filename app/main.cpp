// The program's start: measure the reference file, make the search run (and with it the empty
// word list), then open the window and run its event loop until the user closes it.

#include "Main.h"
#include "ProgramTitle.h"
#include "ReferenceName.h"
#include "SearchRun.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const std::int32_t blockCount = MeasureBlockCount(ReferenceName::Default().Resolve());
    SearchRun run(ReferenceName::Default(), blockCount);

    QApplication application(argc, argv);
    // The window decides when the program ends: not before a running search has finished.
    QApplication::setQuitOnLastWindowClosed(false);
    TMainForm form(run, TitleFromProgramFile(QCoreApplication::applicationFilePath()));
    QObject::connect(&form, &TMainForm::EndRequested, &application,
                     [] { QCoreApplication::exit(0); });
    form.show();
    QApplication::exec();
    return 0;
}
