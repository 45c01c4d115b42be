// What a screen reader's questions cost the log: the character, word, sentence and text
// around an offset in the middle of a line of 10^3, 10^5 and 10^7 characters, the one
// before and after it, and the characters at a point. Each answer should cost the same at
// any length of line.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>

#include <map>
#include <memory>

#include "LogMemo.h"

using vellaro::ui::LogMemo;

namespace {

// One log per length of line, made once: a line of words and sentences, the caret at its
// start. They go before the application does.
std::map<int, std::unique_ptr<LogMemo>> logs;

LogMemo& logOf(int length) {
    std::unique_ptr<LogMemo>& log = logs[length];
    if (!log) {
        QString line;
        line.reserve(length + 32);
        while (line.size() < length) {
            line += QStringLiteral("It is 2+3=5 and 7*8=56. ");
        }
        line.truncate(length);
        log = std::make_unique<LogMemo>();
        log->resize(250, 120);
        log->setPlainText(QStringLiteral("2+3=5\n") + line + QStringLiteral("\n7*8=56"));
        log->show();
    }
    return *log;
}

void query(benchmark::State& state, QAccessible::TextBoundaryType boundary) {
    const int length = static_cast<int>(state.range(0));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&logOf(length))->textInterface();
    const int offset = 6 + length / 2;
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->textAtOffset(offset, boundary, &start, &end));
        benchmark::DoNotOptimize(text->textBeforeOffset(offset, boundary, &start, &end));
        benchmark::DoNotOptimize(text->textAfterOffset(offset, boundary, &start, &end));
    }
}

void BM_CharacterAround(benchmark::State& state) {
    query(state, QAccessible::CharBoundary);
}
void BM_WordAround(benchmark::State& state) {
    query(state, QAccessible::WordBoundary);
}
void BM_SentenceAround(benchmark::State& state) {
    query(state, QAccessible::SentenceBoundary);
}

void BM_TextAndExtents(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    LogMemo& log = logOf(length);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&log)->textInterface();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->text(6 + length / 2, 6 + length / 2 + 20));
        const QRect rect = text->characterRect(8);
        benchmark::DoNotOptimize(text->offsetAtPoint(rect.center()));
        benchmark::DoNotOptimize(text->characterCount());
    }
}

}  // namespace

BENCHMARK(BM_CharacterAround)->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordAround)->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SentenceAround)->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextAndExtents)->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    logs.clear();
    return 0;
}
