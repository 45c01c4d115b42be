// The rules of Qt's line edit, plain text edit and palette that the fields, the log and the
// look copy and that differ between the Qt versions the program runs with. Debian updates Qt
// under a built program (Qt 6 keeps binary compatibility), so they are the rules of the Qt the
// process runs with, read from qVersion() once, not of the Qt it was built with.
//
// Qt 6.4.2 (Debian 12) and 6.8.2 (Debian 13) are the versions checked, the sources side by
// side; a rule 6.8.2 has and 6.4.2 has not is taken to hold from 6.8 on.
#pragma once

namespace vellaro::ui {

struct QtRules {
    // Ctrl+Backspace and Ctrl+Delete with a selection, in the line edit. Before 6.8 they step a
    // word from the caret, keeping the anchor, and delete from the anchor to there; from 6.8
    // they delete the selection as it is.
    bool wordDeletionTakesSelection = false;
    // The line edit shows U+FFFC, the object replacement character, as a blank before 6.8, as
    // it shows control characters; from 6.8 as itself.
    bool objectReplacementShownBlank = true;
    // The plain text edit's text attributes for a screen reader name strike-through
    // (text-line-through-type) from 6.8 on.
    bool lineThroughAttribute = false;
    // Select All in the plain text edit tells a screen reader of the selection and then of the
    // caret's move from 6.8 on; before, of the selection alone.
    bool selectAllTellsCaretAfterSelection = false;
    // The palette's colour roles, QPalette::NoRole included: Qt 6.6 added QPalette::Accent.
    int paletteRoles = 21;

    // The rules of Qt major.minor (the patch release changes none of them).
    static QtRules of(int major, int minor);
    // The rules of the Qt a version text such as qVersion()'s "6.8.2" names; those of the
    // oldest supported Qt for a text that names none.
    static QtRules of(const char* version);
    // The rules of the Qt this process runs with.
    static const QtRules& running();
};

}  // namespace vellaro::ui
