// The X11 side of ClipboardReader: asks the owner of CLIPBOARD or PRIMARY for its text on
// a connection of its own, with a window of its own per request, and takes the answer,
// INCR transfers included, from the event loop as it comes. Nothing here ever waits on
// the owner; it waits on the X server only, which always answers.
#pragma once

#include <functional>
#include <memory>

#include <QClipboard>
#include <QObject>
#include <QString>

namespace vellaro::ui {

class SelectionTransfers : public QObject {
public:
    using Done = std::function<void(const QString&)>;

    // What the owner says it offers, as far as known.
    enum class Offer { Unknown, Text, NoText, Silent };

    // A connection to the X server of the application, or null when the program is not on
    // X11 or the connection fails.
    static std::unique_ptr<SelectionTransfers> open(int timeoutMs);
    ~SelectionTransfers() override;

    // Asks for the text; done comes once, with it or with an empty text. Requests made
    // while one for the same selection is on its way share its answer.
    virtual void read(QClipboard::Mode mode, Done done) = 0;
    // The last answer to "which types do you offer", and a new question if none is out.
    virtual Offer offer(QClipboard::Mode mode) = 0;
    // The owner changed: what it offers is asked anew.
    virtual void ownerChanged(QClipboard::Mode mode) = 0;

protected:
    using QObject::QObject;
};

}  // namespace vellaro::ui
