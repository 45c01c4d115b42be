// The log's editing model at its limits: every key at a line of 10^7 characters of each
// script, the caret in its middle, and a line appended or pasted into a log of 10^6 lines.
// A key that edits is timed with the key that takes it back, so the line stays as it was.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QKeyEvent>

#include <map>
#include <memory>

#include "LogCursor.h"
#include "LogDocument.h"

using vellaro::ui::LogCursor;
using vellaro::ui::LogDocument;
using vellaro::ui::LogMetrics;

namespace {

// The log without its view, laid out 250 pixels wide.
struct Log {
    Log() { metrics.textWidth = 250; }
    LogDocument document;
    LogMetrics metrics;
    // Declared last because members are initialised in declaration order: the document and the
    // metrics must exist before the cursor is built on them.
    LogCursor cursor{document, metrics};
};

constexpr int LongLine = 10'000'000;

struct Script {
    const char* name;
    const char16_t* unit;
};
// The elements' addresses are the keys of the map in cursorFor and are held by the registered
// benchmarks, so the array has to live as long as the program.
const Script scripts[] = {
        {"ascii", u"word "},
        {"digits", u"0123456789"},
        {"combining", u"e\u0301\u0323"},
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD "},
        {"arabic", u"\u0645\u0631\u062D\u0628\u0627 "},
        {"tabs", u"\tx"},
};

// One log per script, made once: "short", the long line, "short"; the caret mid-line.
LogCursor& cursorFor(const Script& script) {
    static std::map<const Script*, std::unique_ptr<Log>> logs;
    std::unique_ptr<Log>& log = logs[&script];
    if (!log) {
        const QString unit = QString::fromUtf16(script.unit);
        QString line;
        line.reserve(LongLine + unit.size());
        // Whole units only, so the line can run past LongLine: the three-character "combining"
        // unit ends at 10,000,002. The reserve above leaves room for that last unit.
        while (line.size() < LongLine) {
            line += unit;
        }
        log = std::make_unique<Log>();
        log->cursor.setPlainText(QStringLiteral("short\n") + line + QStringLiteral("\nshort"));
    }
    // The 6 skips "short\n"; the division and multiplication round the middle down to a whole
    // unit, so the caret does not start between a letter and its marks. For "combining", 5,000,000
    // / 3 * 3 = 4,999,998, which puts the caret at 5,000,004. This runs at every call, because the
    // benchmarks of one script share its log and each must start from the same place.
    log->cursor.setPosition(6 + LongLine / 2 / static_cast<int>(std::char_traits<char16_t>::length(script.unit)) *
                                        static_cast<int>(std::char_traits<char16_t>::length(script.unit)));
    return log->cursor;
}

// Hands the event straight to the cursor, with no event loop or widget in between, so only the
// model's own work is timed.
void press(LogCursor& cursor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    cursor.handleKey(&event);
}

struct Keys {
    const char* name;
    void (*play)(LogCursor&);
};
// Each pair has to leave the text as it found it: it is replayed for as many iterations as the
// library picks, on a log that the next benchmark uses too.
const Keys keys[] = {
        {"right_left",
         [](LogCursor& m) {
             press(m, Qt::Key_Right);
             press(m, Qt::Key_Left);
         }},
        {"word_right_left",
         [](LogCursor& m) {
             press(m, Qt::Key_Right, Qt::ControlModifier);
             press(m, Qt::Key_Left, Qt::ControlModifier);
         }},
        {"up_down",
         [](LogCursor& m) {
             press(m, Qt::Key_Up);
             press(m, Qt::Key_Down);
         }},
        {"shift_right_left",
         [](LogCursor& m) {
             press(m, Qt::Key_Right, Qt::ShiftModifier);
             press(m, Qt::Key_Left, Qt::ShiftModifier);
         }},
        {"type_backspace",
         [](LogCursor& m) {
             press(m, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             press(m, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
         }},
        {"delete_undo",
         [](LogCursor& m) {
             press(m, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
             press(m, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }},
        {"word_backspace_undo",
         [](LogCursor& m) {
             press(m, Qt::Key_Backspace, Qt::ControlModifier);
             press(m, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }},
        {"enter_backspace",
         [](LogCursor& m) {
             press(m, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             press(m, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
         }},
};

// Registers every script with every key pair, 6 * 8 = 48 benchmarks, under names such as
// "LongLine/ascii/right_left".
void registerLongLines() {
    for (const Script& script : scripts) {
        for (const Keys& key : keys) {
            const std::string name = std::string("LongLine/") + script.name + "/" + key.name;
            benchmark::RegisterBenchmark(name.c_str(), [&script, &key](benchmark::State& state) {
                // Fetched before the loop, so that building the long line on first use is not
                // timed.
                LogCursor& cursor = cursorFor(script);
                for (auto _ : state) {
                    key.play(cursor);
                }
                benchmark::DoNotOptimize(cursor.position());
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// A log of 10^6 program lines.
Log& bigLog() {
    // Built on first use and never deleted, so no destructor runs for it after the application
    // object in main is gone.
    static Log* log = [] {
        auto* made = new Log;
        for (int i = 0; i < 1'000'000; ++i) {
            // The first arg fills both %1 markers, the second %2: i = 3 gives "3+3=6".
            made->cursor.append(QStringLiteral("%1+%1=%2").arg(i).arg(2 * i));
        }
        return made;
    }();
    return *log;
}

// Nothing takes these lines back, so the shared log keeps growing; the counter is read after the
// loop and reports the length reached.
void BM_AppendToMillionLines(benchmark::State& state) {
    Log& log = bigLog();
    for (auto _ : state) {
        log.cursor.append(QStringLiteral("2+3=5"));
    }
    state.counters["lines"] = log.document.lineCount();
}

// A one-line paste, and its undo, so that the line stays short.
void BM_PasteLineInMillionLines(benchmark::State& state) {
    Log& log = bigLog();
    // Two characters into the middle line, so the paste lands inside existing text. The line is
    // looked up afresh because other benchmarks change the line count.
    log.cursor.setPosition(log.document.lineStart(log.document.lineCount() / 2) + 2);
    for (auto _ : state) {
        log.cursor.paste(QStringLiteral("7*8=56"));
        log.cursor.undo();
    }
}

// A paste with a line break splits a line: the lines after it move, and again at its undo.
void BM_PasteTwoLinesInMillionLines(benchmark::State& state) {
    Log& log = bigLog();
    log.cursor.setPosition(log.document.lineStart(log.document.lineCount() / 2) + 2);
    for (auto _ : state) {
        // In a line "500000+500000=1000000" the caret stands after "50", so the paste leaves
        // "507*8=56" and "1-1=00000+500000=1000000" until the undo.
        log.cursor.paste(QStringLiteral("7*8=56\n1-1=0"));
        log.cursor.undo();
    }
}

void BM_UndoRedoInMillionLines(benchmark::State& state) {
    Log& log = bigLog();
    log.cursor.setPosition(log.document.lineStart(log.document.lineCount() / 2) + 2);
    // Gives the first undo a split to take back; each redo then restores it for the next
    // iteration. The last one stays in the shared log.
    log.cursor.insertBlock();
    for (auto _ : state) {
        log.cursor.undo();
        log.cursor.redo();
    }
}

}  // namespace

BENCHMARK(BM_AppendToMillionLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteLineInMillionLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteTwoLinesInMillionLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoInMillionLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept. The default has to be set before the application
    // object is constructed, which is when Qt picks its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    // Has to come before the benchmarks are run, since only those registered by then are found.
    registerLongLines();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
