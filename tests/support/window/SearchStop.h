#pragma once

// How a test ends a running search as the user does: a click on STOP, or Escape to the widget
// that has the focus. It only sends the input; what the window then shows is each test's to
// check.

#include "Main.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

enum class StopBy { StopButton, EscapeKey };

inline void StopSearch(const TMainForm& form, StopBy how) {
    if (how == StopBy::EscapeKey) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(form.BtnSTOP, Qt::LeftButton);
    }
}
