// Reads the clipboard and the primary selection as plain text without ever waiting on the
// program that holds them. Qt's QClipboard asks the owner and waits for the answer: on X11
// an owner that never answers (a hung program, a stopped xclip) froze the window for 5 s
// per request, 15 s per paste. Here the text is asked for and the event loop goes on; the
// paste happens when it comes, or not at all when the owner stays silent past a timeout.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QClipboard>
#include <QObject>
#include <QString>

namespace vellaro::ui {

class SelectionTransfers;

class ClipboardReader : public QObject {
    Q_OBJECT
public:
    // How long an owner may stay silent before its paste is given up.
    static constexpr std::chrono::milliseconds OwnerTimeout{2000};

    // The one reader of the application, made on first use; needs the application object.
    static ClipboardReader& instance();

    // Calls deliver once with the plain text that mode holds: at once when this program
    // holds it itself or the platform answers without waiting, else later from the event
    // loop. An empty text means nothing to paste: no text, no owner, or an owner that did
    // not answer in time. No call once receiver is gone.
    void read(QClipboard::Mode mode, QObject* receiver, std::function<void(const QString&)> deliver);

    // Whether pasting from mode may bring text, from what is known now, without asking the
    // owner: for an edit menu's "Paste". An owner that has not said yet counts as offering
    // text; one that offered none or did not answer does not.
    bool mayHaveText(QClipboard::Mode mode);

    ~ClipboardReader() override;

private:
    explicit ClipboardReader(QObject* parent);

    std::unique_ptr<SelectionTransfers> transfers_;  // null where QClipboard answers at once
};

}  // namespace vellaro::ui
