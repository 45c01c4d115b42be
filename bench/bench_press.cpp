// What one press of the + button costs in the real window (Qt's offscreen platform):
// on an empty log against a log of a million lines, and with operand fields of growing
// length. A press is the button's click, the handler's reading and arithmetic, the
// appended line and the repaint that follows it. The log's presses are measured beside
// the same window with Qt's own plain text edit as its log, and the ratios printed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QStringView>

#include "LogMemo.h"
#include "OperandEdit.h"
#include "Platform.h"
#include "Unit6.h"
#include "plain_log.h"
#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

namespace {

constexpr int MillionLines = 1'000'000;

// The window as the program shows it, with handles on the controls a press touches. With
// a stock log, the plain text edit stands where the log is, in its font and palette, and
// the button's press reads, computes and appends to it as the window's handler does.
class PressedWindow {
public:
    explicit PressedWindow(bool stock = false)
        : memo(child<vellaro::ui::LogMemo>("Memo1")),
          edit1(child<vellaro::ui::OperandEdit>("Edit1")),
          edit2(child<vellaro::ui::OperandEdit>("Edit2")),
          button1(child<QPushButton>("Button1")) {
        if (stock) {
            plain = new vellaro::test::PlainLog(&form);
            plain->setGeometry(memo->geometry());
            plain->setFont(memo->font());
            plain->setPalette(memo->palette());
            memo->hide();
            QObject::disconnect(button1, &QPushButton::clicked, &form, nullptr);
            QObject::connect(button1, &QPushButton::clicked, plain, [this] { stockPress(); });
        }
        form.show();
        QApplication::processEvents();
    }

    void setOperands(const QString& a, const QString& b) {
        edit1->setText(a);
        edit2->setText(b);
    }

    // One press, and everything it leaves queued (the repaint) done.
    void press() {
        button1->click();
        QApplication::processEvents();
    }

    // Empties the log, and lets the repaint that queues run, so that it does not land in
    // the next press.
    void clearLog() {
        plain != nullptr ? plain->clear() : memo->clear();
        QApplication::processEvents();
    }

    void setLog(const QString& text) {
        plain != nullptr ? plain->setPlainText(text) : memo->setPlainText(text);
        QApplication::processEvents();
    }
    int logLines() const { return plain != nullptr ? plain->blockCount() : memo->lineCount(); }
    const vellaro::ui::OperandEdit& field1() const { return *edit1; }

private:
    template <typename Widget>
    Widget* child(const char* name) {
        auto* widget = form.findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            std::abort();  // the window's layout changed under the benchmark
        }
        return widget;
    }

    static std::u16string_view view(const QString& text) {
        return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
    }

    void stockPress() {
        const double a = vellaro::readOperand(view(edit1->text()), settings);
        const double b = vellaro::readOperand(view(edit2->text()), settings);
        plain->add(QString::fromStdU16String(vellaro::logLine(vellaro::Operation::Plus, a, b, settings)));
    }

    vellaro::TFormatSettings settings;
    TForm4 form{settings};
    vellaro::ui::LogMemo* memo;
    vellaro::ui::OperandEdit* edit1;
    vellaro::ui::OperandEdit* edit2;
    QPushButton* button1;
    vellaro::test::PlainLog* plain = nullptr;
};

// A log of `lines` lines such as the program writes.
QString logOf(int lines) {
    const QString line = QStringLiteral("123.456+789.012=912.468\n");
    QString text;
    text.reserve(line.size() * lines);
    for (int i = 0; i < lines; ++i) {
        text += line;
    }
    text.chop(1);
    return text;
}

// "000…01": a text of `length` characters that reads as 1. Leading zeros never overflow
// the reading, so any length reads.
QString longOne(std::int64_t length) {
    QString text(static_cast<qsizetype>(length), QLatin1Char('0'));
    text.back() = QLatin1Char('1');
    return text;
}

// state.range(0): 0 for the log, 1 for the stock plain text edit in its place.
void BM_PressOnEmptyLog(benchmark::State& state) {
    PressedWindow window(state.range(0) != 0);
    window.setOperands(QStringLiteral("123.456"), QStringLiteral("789.012"));
    for (auto _ : state) {
        window.press();
        state.PauseTiming();
        window.clearLog();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PressOnEmptyLog)->ArgNames({"stock"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A log of state.range(0) lines before the first press; each press adds one more, a
// fixed two thousand in all, so the million-line log is built only once. A hundred lines
// already overflow the view: the pair tells the cost of the log's length from that of
// its scroll bar.
void BM_PressOnLongLog(benchmark::State& state) {
    PressedWindow window(state.range(1) != 0);
    window.setLog(logOf(static_cast<int>(state.range(0))));
    window.setOperands(QStringLiteral("123.456"), QStringLiteral("789.012"));
    for (auto _ : state) {
        window.press();
    }
    state.counters["lines"] = window.logLines();
}
BENCHMARK(BM_PressOnLongLog)
        ->ArgNames({"lines", "stock"})
        ->ArgsProduct({{100, MillionLines}, {0, 1}})
        ->Iterations(2'000)
        ->Unit(benchmark::kMicrosecond);

// Edit1 holds `length` characters that read as 1; Edit2 holds 2.
void BM_PressWithLongField(benchmark::State& state) {
    PressedWindow window;
    window.setOperands(longOne(state.range(0)), QStringLiteral("2"));
    if (window.field1().text().size() != state.range(0)) {
        state.SkipWithError("Edit1 does not hold the whole text");
        return;
    }
    for (auto _ : state) {
        window.press();
        state.PauseTiming();
        window.clearLog();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PressWithLongField)
        ->RangeMultiplier(10)
        ->Range(1'000, 1'000'000)
        ->Unit(benchmark::kMicrosecond)
        ->Complexity(benchmark::oN);

// The error path of a long field, without the error box: `length` nines overflow the
// reading once past the extended range, and the error quotes the whole text.
void BM_ReadLongFieldError(benchmark::State& state) {
    const QString text(static_cast<qsizetype>(state.range(0)), QLatin1Char('9'));
    const vellaro::TFormatSettings settings;
    const std::u16string_view view(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(vellaro::readOperand(view, settings));
            state.SkipWithError("a text of nines past the extended range was read");
            return;
        } catch (const vellaro::EConvertError& error) {
            benchmark::DoNotOptimize(error.Message().size());
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadLongFieldError)
        ->RangeMultiplier(10)
        ->Range(10'000, 1'000'000)
        ->Unit(benchmark::kMicrosecond)
        ->Complexity(benchmark::oN);

// The console's report, and then each press on the log against the same press on the stock
// edit: the log's time over the stock one's, which is to stay at most 1. Processor time,
// not the clock's, so that a busy machine weighs on neither side.
// A run that failed: Google Benchmark 1.7 (Debian 12) says error_occurred, 1.8 (Debian 13) skipped.
template <typename Run>
bool failed(const Run& run) {
    if constexpr (requires { run.skipped; }) {
        return static_cast<int>(run.skipped) != 0;
    } else {
        return run.error_occurred;
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            if (failed(run) || name.find("stock:") == std::string::npos) {
                continue;
            }
            const bool stock = name.find("stock:1") != std::string::npos;
            const std::size_t at = name.find("stock:");
            name.erase(at > 0 && name[at - 1] == '/' ? at - 1 : at, at > 0 ? 8 : 7);
            (stock ? stock_ : ours_)[name] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, ours] : ours_) {
            const auto stock = stock_.find(name);
            if (stock != stock_.end() && stock->second > 0) {
                std::cout << "log/stock " << name << ": " << ours / stock->second << "\n";
            }
        }
    }

private:
    std::map<std::string, double> ours_;
    std::map<std::string, double> stock_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    vellaro::ui::maskFloatingPointExceptions();
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
