// The seeded scripts of a suite as rows of a few hundred seeds each, so that a run can deal
// them out to processes running at once (tests/ui/spread.sh) and a difference names its row.
// For the parity suites the seeds run from VELLARO_PARITY_SEED (default 1),
// VELLARO_PARITY_SCRIPTS of them (default as given). With VELLARO_PARITY_SEED=random a run
// draws its first seed and prints it (spread.sh draws it once for all its processes); a
// difference names its seed, to be played again with VELLARO_PARITY_SEED=<n>
// VELLARO_PARITY_SCRIPTS=1.
#pragma once

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

// The rows of the seeds from firstSeed on, scripts of them.
inline void addSeedRows(quint32 firstSeed, int scripts) {
    constexpr int RowScripts = 250;
    QTest::addColumn<quint32>("firstSeed");
    QTest::addColumn<int>("scripts");
    for (int done = 0; done < scripts; done += RowScripts) {
        const int count = std::min(RowScripts, scripts - done);
        const quint32 first = firstSeed + quint32(done);
        QTest::addRow("seeds %u-%u", first, first + quint32(count) - 1) << first << count;
    }
}

inline void addSeedRows(int defaultScripts) {
    const int scripts = qEnvironmentVariableIsSet("VELLARO_PARITY_SCRIPTS")
                                ? qEnvironmentVariableIntValue("VELLARO_PARITY_SCRIPTS")
                                : defaultScripts;
    const QString asked = qEnvironmentVariable("VELLARO_PARITY_SEED", QStringLiteral("1"));
    const bool fresh = asked == QLatin1String("random");
    const quint32 firstSeed = fresh ? QRandomGenerator::system()->bounded(1u << 30) + 1 : asked.toUInt();
    if (fresh) {
        qInfo("seeds %u to %u, drawn for this run", firstSeed, firstSeed + quint32(scripts) - 1);
    }
    addSeedRows(firstSeed, scripts);
}
