#pragma once

#include "tests/support/Fakes.h"
#include "tests/support/MainWindowUnderTest.h"
#include "tests/support/TempFiles.h"

#include <QPointer>
#include <gtest/gtest.h>

// One main window per test, built from its real definition, with the
// message box, file chooser and shell replaced.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the argument text and the clipboard, then runs start-up.
    void startWith(const QString& command, const QString& clipboard = QString());
    // Processes pending deletions, as returning to the event loop would.
    static void flushDeletes();

    // A person's left click on a control of the window.
    static void click(QWidget* control) { MainWindowUnderTest::click(control); }

    std::uint32_t clipboardColor() const;
    std::uint32_t compareColor() const;

    ScopedFakes fakes;
    TempFiles files;
    QPointer<MainWindowUnderTest> form;
};

std::uint32_t buttonFace();
