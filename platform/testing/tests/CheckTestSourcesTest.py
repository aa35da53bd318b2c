#!/usr/bin/python3
"""tools/check-test-sources refuses each form it names and lets the allowed forms through (a CTest test).

    CheckTestSourcesTest.py <path of check-test-sources>
"""
import importlib.machinery
import importlib.util
import pathlib
import sys

loader = importlib.machinery.SourceFileLoader("check", sys.argv[1])
spec = importlib.util.spec_from_loader("check", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

# The samples name the waits they stand for through placeholders, so that this file, itself a test source, holds no
# wait of its own for a reader or a scanner to take for one.
def sample(code):
    return code.replace("SLEEP", "sleep").replace("QWAIT", "qWait").replace("SELECT", "select")


REFUSED = {
    "a sleep": sample('TEST(A, B) { QThread::mSLEEP(20); }'),
    "a sleep for": sample('TEST(A, B) { std::this_thread::SLEEP_for(1s); }'),
    "a C sleep": sample('TEST(A, B) { ::uSLEEP(1000); SLEEP(1); }'),
    "QTest's wait": sample('TEST(A, B) { QTest::QWAIT(100); }'),
    "QTest's wait for": sample('TEST(A, B) { EXPECT_TRUE(QTest::QWAITFor([&] { return done; })); }'),
    "QTest's exposure wait": sample('TEST(A, B) { QTest::QWAITForWindowExposed(&w); }'),
    "a QTRY macro": 'TEST(A, B) { QTRY_VERIFY(done); }',
    "events with a time": 'TEST(A, B) { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }',
    "a loop over events": 'TEST(A, B) { while (!done) QCoreApplication::processEvents(); }',
    "a loop over a clock": 'TEST(A, B) { while (clock.elapsed() < 2000) { step(); } }',
    "a loop over a file": 'TEST(A, B) { for (int i = 0; i < 200 && !QFile::exists(f); ++i) look(); }',
    "a short timer": 'TEST(A, B) { QTimer::singleShot(50, &loop, &QEventLoop::quit); }',
    "a short polling timer": 'TEST(A, B) { QTimer tick; tick.start(5); }',
    "a short deadline": 'TEST(A, B) { ASSERT_TRUE(p.waitForFinished(5000)); }',
    "a short pointer deadline": 'TEST(A, B) { ASSERT_TRUE(p->waitForReadyRead(100)); }',
    "a spy's default wait": 'TEST(A, B) { QSignalSpy spy(&o, &O::s); spy.wait(); }',
    "a suite without names": 'INSTANTIATE_TEST_SUITE_P(Table, T, ::testing::Values(Case{1, "a,b"}, Case{2, "c"}));',
    "a skip for want of a display":
        'TEST(A, B) { if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "x"; }',
}

ALLOWED = {
    "a process's end": 'TEST(A, B) { ASSERT_TRUE(p.waitForFinished(suite::testing::kDeadlineMs)); p.waitForFinished(); }',
    "a long deadline": "TEST(A, B) { ASSERT_TRUE(p.waitForFinished(60'000)); }",
    "a signal": 'TEST(A, B) { QSignalSpy spy(&o, &O::s); EXPECT_TRUE(spy.wait(kDeadlineMs)); }',
    "posted events delivered": 'TEST(A, B) { for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(); }',
    "a range over files": 'TEST(A, B) { for (const QString& f : files) EXPECT_TRUE(QFile::exists(f)); }',
    "a posted call": 'TEST(A, B) { QTimer::singleShot(0, [&] { go(); }); QTimer tick; tick.start(0); }',
    "a suite with names":
        'INSTANTIATE_TEST_SUITE_P(Table, T, ::testing::Values(Case{1, "a,b"}), suite::testing::NameOf<&Case::name>());',
    "a script's text": sample('const char* script = "SLEEP 1; while true; do SLEEP 1; done"; // QThread::mSLEEP(20)'),
    "a character": "const char16_t keys[] = {u'1', u'\"', u'('};  // keeps the parser in step",
}


def refused(code, rel="materials/x/tests/SampleTest.cpp"):
    return list(check.findings(pathlib.Path(rel), code))


# CMake lines of a file in materials/sample: another folder's test sources compiled in, and the forms that are
# the folder's own or a library linked.
CMAKE_REFUSED = {
    "a source by the tree's path": "suite_tests(t SOURCES ${CMAKE_SOURCE_DIR}/materials/other/tests/Fixture.cpp LIBS x)",
    "a source by a relative path": "suite_tests(t SOURCES tests/ATest.cpp ../other/tests/Fixture.cpp LIBS x)",
    "a source of the folder above": "add_library(f STATIC ${CMAKE_CURRENT_SOURCE_DIR}/../tests/Fixture.cpp)",
}
CMAKE_ALLOWED = {
    "the folder's own tests": "suite_tests(t SOURCES tests/ATest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/B.cpp LIBS x)",
    "its own by the tree's path": "file(GLOB t ${CMAKE_SOURCE_DIR}/materials/sample/tests/*.cpp)",
    "a support library linked": "suite_tests(t SOURCES tests/ATest.cpp LIBS materials_other_test_support)",
    "a comment": "# the fixtures once came from ../other/tests/Fixture.cpp",
}


def main():
    failures = []
    folder = pathlib.Path("materials/sample")
    for what, text in CMAKE_REFUSED.items():
        if not list(check.cmake_findings(folder, text)):
            failures.append("not refused: " + what)
    for what, text in CMAKE_ALLOWED.items():
        if list(check.cmake_findings(folder, text)):
            failures.append("refused: " + what)
    for what, code in REFUSED.items():
        if not refused(code):
            failures.append("not refused: " + what)
    for what, code in ALLOWED.items():
        if refused(code):
            failures.append("refused: %s (%s)" % (what, refused(code)))
    if not list(check.script_findings(sample("xdotool search --sync --name x\nSLEEP 2\n"))):
        failures.append("not refused: a script's sleep")
    if not list(check.script_findings(sample("while True:\n    select.SELECT([], [], [], 0.25)\n"))):
        failures.append("not refused: a script's select on no file")
    if list(check.script_findings(sample("ready = select.SELECT([watch], [], [], left)[0]\n"))):
        failures.append("refused: a script's select on a file")
    if list(check.findings(pathlib.Path("materials/x/bench/SampleBench.cpp"), sample('void B() { QThread::mSLEEP(1); }'))):
        failures.append("refused: a benchmark's time")
    print("\n".join(failures) if failures else "every form is refused or allowed as the rules say")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
