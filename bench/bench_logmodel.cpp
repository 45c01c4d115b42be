// The log's editing model at its limits: every key at a line of 10^7 characters of each
// script, the caret in its middle, and a line appended or pasted into a log of 10^6 lines.
// A key that edits is timed with the key that takes it back, so the line stays as it was.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QKeyEvent>

#include <map>
#include <memory>

#include "LogModel.h"

using vellaro::ui::LogModel;

namespace {

constexpr int LongLine = 10'000'000;

struct Script {
    const char* name;
    const char16_t* unit;
};
const Script scripts[] = {
        {"ascii", u"word "},
        {"digits", u"0123456789"},
        {"combining", u"e\u0301\u0323"},
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD "},
        {"arabic", u"\u0645\u0631\u062D\u0628\u0627 "},
        {"tabs", u"\tx"},
};

// One model per script, made once: "short", the long line, "short"; the caret mid-line.
LogModel& modelFor(const Script& script) {
    static std::map<const Script*, std::unique_ptr<LogModel>> models;
    std::unique_ptr<LogModel>& model = models[&script];
    if (!model) {
        const QString unit = QString::fromUtf16(script.unit);
        QString line;
        line.reserve(LongLine + unit.size());
        while (line.size() < LongLine) {
            line += unit;
        }
        model = std::make_unique<LogModel>();
        model->setTextWidth(250);
        model->setPlainText(QStringLiteral("short\n") + line + QStringLiteral("\nshort"));
    }
    model->setPosition(6 + LongLine / 2 / static_cast<int>(std::char_traits<char16_t>::length(script.unit)) *
                                   static_cast<int>(std::char_traits<char16_t>::length(script.unit)));
    return *model;
}

void press(LogModel& model, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    model.handleKey(&event);
}

struct Keys {
    const char* name;
    void (*play)(LogModel&);
};
const Keys keys[] = {
        {"right_left",
         [](LogModel& m) {
             press(m, Qt::Key_Right);
             press(m, Qt::Key_Left);
         }},
        {"word_right_left",
         [](LogModel& m) {
             press(m, Qt::Key_Right, Qt::ControlModifier);
             press(m, Qt::Key_Left, Qt::ControlModifier);
         }},
        {"up_down",
         [](LogModel& m) {
             press(m, Qt::Key_Up);
             press(m, Qt::Key_Down);
         }},
        {"shift_right_left",
         [](LogModel& m) {
             press(m, Qt::Key_Right, Qt::ShiftModifier);
             press(m, Qt::Key_Left, Qt::ShiftModifier);
         }},
        {"type_backspace",
         [](LogModel& m) {
             press(m, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             press(m, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
         }},
        {"delete_undo",
         [](LogModel& m) {
             press(m, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
             press(m, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }},
        {"word_backspace_undo",
         [](LogModel& m) {
             press(m, Qt::Key_Backspace, Qt::ControlModifier);
             press(m, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }},
        {"enter_backspace",
         [](LogModel& m) {
             press(m, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             press(m, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
         }},
};

void registerLongLines() {
    for (const Script& script : scripts) {
        for (const Keys& key : keys) {
            const std::string name = std::string("LongLine/") + script.name + "/" + key.name;
            benchmark::RegisterBenchmark(name.c_str(), [&script, &key](benchmark::State& state) {
                LogModel& model = modelFor(script);
                for (auto _ : state) {
                    key.play(model);
                }
                benchmark::DoNotOptimize(model.position());
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// A log of 10^6 program lines.
LogModel& bigLog() {
    static LogModel* log = [] {
        auto* model = new LogModel;
        model->setTextWidth(250);
        for (int i = 0; i < 1'000'000; ++i) {
            model->append(QStringLiteral("%1+%1=%2").arg(i).arg(2 * i));
        }
        return model;
    }();
    return *log;
}

void BM_AppendToMillionLines(benchmark::State& state) {
    LogModel& log = bigLog();
    for (auto _ : state) {
        log.append(QStringLiteral("2+3=5"));
    }
    state.counters["lines"] = log.lineCount();
}

// A one-line paste, and its undo, so that the line stays short.
void BM_PasteLineInMillionLines(benchmark::State& state) {
    LogModel& log = bigLog();
    log.setPosition(log.lineStart(log.lineCount() / 2) + 2);
    for (auto _ : state) {
        log.paste(QStringLiteral("7*8=56"));
        log.undo();
    }
}

// A paste with a line break splits a line: the lines after it move, and again at its undo.
void BM_PasteTwoLinesInMillionLines(benchmark::State& state) {
    LogModel& log = bigLog();
    log.setPosition(log.lineStart(log.lineCount() / 2) + 2);
    for (auto _ : state) {
        log.paste(QStringLiteral("7*8=56\n1-1=0"));
        log.undo();
    }
}

void BM_UndoRedoInMillionLines(benchmark::State& state) {
    LogModel& log = bigLog();
    log.setPosition(log.lineStart(log.lineCount() / 2) + 2);
    log.insertBlock();
    for (auto _ : state) {
        log.undo();
        log.redo();
    }
}

}  // namespace

BENCHMARK(BM_AppendToMillionLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteLineInMillionLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteTwoLinesInMillionLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoInMillionLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    registerLongLines();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
