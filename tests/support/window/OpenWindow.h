#pragma once

// The ways a test opens the real window: on a reference file written for it in a directory of
// its own, or on CIM10.TXT found by its default name, as the program finds it. Driving the
// window once open is WindowDriver's.

#include "ResultListView.h"
#include "TempDirectory.h"
#include "WindowDriver.h"

#include <optional>
#include <string>

// The reference file written for the test, or a missing one, in a directory of its own.
struct WrittenFile {
    explicit WrittenFile(const std::optional<std::string>& bytes) {
        if (bytes) {
            Directory.Write("CIM10.TXT", *bytes);
        }
    }
    std::string Path() const { return Directory.File("CIM10.TXT"); }

    TempDirectory Directory;
};

// The real window on that file; the file's directory is made first and removed last.
class OpenWindow : private WrittenFile, public TestWindow {
public:
    explicit OpenWindow(std::optional<std::string> bytes, LineSource* source = nullptr)
        : WrittenFile(bytes),
          TestWindow(ReferenceName::AsGiven(Path()), MeasureBlockCount(Path()), source) {}

    ResultListView* List(const QString& name) const {
        return Form->findChild<ResultListView*>(name);
    }
};

// The real window on CIM10.TXT of the current directory, looked up by the default name, its
// block count measured first as the program measures it.
inline TestWindow WindowOnDefaultName() {
    return TestWindow(ReferenceName::Default(), MeasureBlockCount(ReferenceName::DefaultName));
}
