/*
 * Turns a version into a set of rules: running() parses the text of qVersion() on its first call
 * and keeps the result for later ones.
 */
#include "QtRules.h"

#include <QtGlobal>

#include <charconv>
#include <cstring>

namespace vellaro::ui {

QtRules QtRules::of(int major, int minor) {
    // A later major version passes whatever its minor: 7.0 passes since(8), 6.6 does not.
    const auto since = [&](int sinceMinor) { return major > 6 || (major == 6 && minor >= sinceMinor); };
    QtRules rules;
    rules.wordDeletionTakesSelection = since(8);
    rules.objectReplacementShownBlank = !since(8);
    rules.lineThroughAttribute = since(8);
    rules.selectAllTellsCaretAfterSelection = since(8);
    rules.paletteRoles = since(6) ? 22 : 21;
    return rules;
}

QtRules QtRules::of(const char* version) {
    int major = 0;
    int minor = 0;
    const char* const end = version + std::strlen(version);
    const auto [afterMajor, majorError] = std::from_chars(version, end, major);
    // The major number needs a dot after it: "6" alone gets the rules of 6.4.
    if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') {
        return of(6, 4);
    }
    const auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, minor);
    // "6.8" and "6.8.2" both give minor 8, while "5.15.2" falls back for its major.
    if (minorError != std::errc() || (afterMinor != end && *afterMinor != '.') || major < 6) {
        return of(6, 4);
    }
    return of(major, minor);
}

const QtRules& QtRules::running() {
    static const QtRules rules = of(qVersion());
    return rules;
}

}  // namespace vellaro::ui
