#pragma once

// Runs a test object as QTest::qExec does, but so that an exception leaving a test function
// fails that function alone. QTest reports it as the function's failure and ends its run;
// the run starts again with the functions after it, so that one fault hides no other verdict.
// Given arguments (functions, options), the run is QTest's own. A test object's static
// initMain() runs first, before the application, as under QTEST_MAIN.

#include <QApplication>
#include <QCoreApplication>

class QObject;

int RunTests(QObject& test, int argc, char** argv);

template <typename TestObject> void RunInitMain()
{
    if constexpr (requires { TestObject::initMain(); })
        TestObject::initMain();
}

// In place of QTEST_MAIN and QTEST_GUILESS_MAIN.
#define QUILLORY_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        RunInitMain<TestObject>();                                                                 \
        QApplication application(argc, argv);                                                      \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        TestObject test;                                                                           \
        return RunTests(test, argc, argv);                                                         \
    }

#define QUILLORY_TEST_GUILESS_MAIN(TestObject)                                                     \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QCoreApplication application(argc, argv);                                                  \
        TestObject test;                                                                           \
        return RunTests(test, argc, argv);                                                         \
    }
