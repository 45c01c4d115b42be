/*
 * Gives the program clipboard text without blocking it, by choosing between two sources on each
 * call. Where SelectionTransfers could be opened, text held by another program is asked for
 * through it and arrives later from the event loop; otherwise, and for text this program holds
 * itself, QClipboard answers at once. Owner changes reported by QClipboard are passed on to the
 * transfers, so mayHaveText can answer from what they last learned.
 */
#include "ClipboardReader.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include "SelectionTransfers.h"

namespace vellaro::ui {

namespace {

QClipboard& clipboard() {
    return *QGuiApplication::clipboard();
}

// What this program put there itself QClipboard hands over without asking anyone.
bool ownedHere(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? clipboard().ownsSelection() : clipboard().ownsClipboard();
}

}  // namespace

ClipboardReader& ClipboardReader::instance() {
    // The application object owns the reader and deletes it; the pointer then turns null, so a
    // later application gets a new reader, not a dangling one.
    static QPointer<ClipboardReader> reader;
    if (reader.isNull()) {
        reader = new ClipboardReader(QCoreApplication::instance());
    }
    return *reader;
}

ClipboardReader::ClipboardReader(QObject* parent)
    : QObject(parent), transfers_(SelectionTransfers::open(static_cast<int>(OwnerTimeout.count()))) {
    if (transfers_) {
        // Qt hears of a new owner without asking it anything; what it offers is asked here.
        connect(&clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::FindBuffer && !ownedHere(mode)) {
                transfers_->ownerChanged(mode);
            }
        });
    }
}

// Defined here, where SelectionTransfers is a complete type, as the unique_ptr needs to delete it.
ClipboardReader::~ClipboardReader() = default;

void ClipboardReader::read(QClipboard::Mode mode, QObject* receiver, std::function<void(const QString&)> deliver) {
    if (mode == QClipboard::Selection && !clipboard().supportsSelection()) {
        deliver(QString());
        return;
    }
    if (!transfers_ || ownedHere(mode)) {
        deliver(clipboard().text(mode));
        return;
    }
    // The receiver is looked at when the text comes, since it may be destroyed during the wait.
    // The immediate deliveries above do not look at it.
    transfers_->read(mode, [receiver = QPointer<QObject>(receiver), deliver = std::move(deliver)](const QString& text) {
        if (!receiver.isNull()) {
            deliver(text);
        }
    });
}

bool ClipboardReader::mayHaveText(QClipboard::Mode mode) {
    if (mode == QClipboard::Selection && !clipboard().supportsSelection()) {
        return false;
    }
    if (ownedHere(mode)) {
        return !clipboard().text(mode).isEmpty();
    }
    if (!transfers_) {
        // The types on offer come with the offer itself here: nobody is asked.
        const QMimeData* data = clipboard().mimeData(mode);
        return data != nullptr && data->hasText();
    }
    switch (transfers_->offer(mode)) {
        case SelectionTransfers::Offer::Text:
        case SelectionTransfers::Offer::Unknown:
            return true;
        case SelectionTransfers::Offer::NoText:
        case SelectionTransfers::Offer::Silent:
            return false;
    }
    return false;
}

}  // namespace vellaro::ui
