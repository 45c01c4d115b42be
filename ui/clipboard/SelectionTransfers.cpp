/*
 * Runs selection requests over X11 as small state machines driven by the event loop. A request
 * becomes a Transfer with its own window, goes out through ask, and advances when the socket
 * notifier calls receive, which passes each event to the transfer whose window it names. It ends
 * in finish, or in drop when a new owner makes the question stale; a timer ends it when the owner
 * stays silent. Text transfers collect callbacks, while target queries fill offers_, from which
 * offer answers at once. Both finish and drop free the Transfer, so nothing may touch it
 * afterwards.
 */
#include "SelectionTransfers.h"

#include "DecodedText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QBasicTimer>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimerEvent>

#if VELLARO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vellaro::ui {

SelectionTransfers::~SelectionTransfers() = default;

#if VELLARO_HAVE_XCB

namespace {

Q_LOGGING_CATEGORY(lcSelection, "vellaro.clipboard")

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb hands over replies and events allocated with malloc, to be released with free. A null reply
// stays null and tests as false.
template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

constexpr xcb_atom_t NoAtom = XCB_ATOM_NONE;
constexpr xcb_atom_t PrimaryAtom = XCB_ATOM_PRIMARY;
constexpr xcb_atom_t Latin1Atom = XCB_ATOM_STRING;  // STRING: ICCCM's Latin-1 text

// A property value as large as the server may hold: one reply takes it all.
constexpr std::uint32_t WholeProperty = 0x1fffffff;

// The slot in offers_: Selection has 1 and everything else 0. FindBuffer would therefore share the
// clipboard's slot; ClipboardReader does not pass it to ownerChanged.
std::size_t indexOf(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? 1 : 0;
}

class X11Transfers final : public SelectionTransfers {
public:
    X11Transfers(xcb_connection_t* connection, int timeoutMs);
    ~X11Transfers() override;

    void read(QClipboard::Mode mode, Done done) override;
    Offer offer(QClipboard::Mode mode) override;
    void ownerChanged(QClipboard::Mode mode) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Ask { Text, Targets };
    // One request on its way, from start until drop. Its window is the key by which events find
    // it, and target is the type asked for last, which decides how the bytes are decoded.
    struct Transfer {
        QClipboard::Mode mode;
        Ask ask;
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_atom_t target = NoAtom;
        bool incremental = false;
        QByteArray data;
        // Callbacks owed the text, in the order they were asked for; target queries leave this
        // empty.
        std::vector<Done> waiting;
        // Measures the silence since the last question or piece, not the whole transfer, so a long
        // text that keeps coming is not cut off.
        QBasicTimer silence;
    };

    xcb_atom_t atom(const char* name) const;
    xcb_atom_t selectionOf(QClipboard::Mode mode) const {
        return mode == QClipboard::Selection ? primary_ : clipboard_;
    }
    Transfer* find(QClipboard::Mode mode, Ask ask);
    Transfer* find(xcb_window_t window);
    Transfer& start(QClipboard::Mode mode, Ask ask);
    void ask(Transfer& transfer, xcb_atom_t target);
    void finish(Transfer& transfer, bool answered);
    void drop(Transfer& transfer);
    void receive();
    void handle(const xcb_generic_event_t& event);
    void selectionNotified(Transfer& transfer, const xcb_selection_notify_event_t& event);
    void propertyChanged(Transfer& transfer, const xcb_property_notify_event_t& event);
    Reply<xcb_get_property_reply_t> takeValue(Transfer& transfer);
    bool hasOwner(QClipboard::Mode mode);
    void offerAnswered(Transfer& transfer, const xcb_get_property_reply_t* targets);
    QString decoded(const Transfer& transfer) const;

    // Must stay declared before the atoms: members are initialised in this order, and atom()
    // already uses the connection.
    xcb_connection_t* connection_;
    xcb_window_t root_;
    int timeoutMs_;
    xcb_atom_t clipboard_, primary_, targets_, incr_, utf8_, utf8Plain_, property_;
    std::array<xcb_atom_t, 4> textTypes_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    // Held by pointer so that a Transfer keeps its address, and references to it stay good, when
    // the vector grows or another one is erased.
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::array<Offer, 2> offers_{Offer::Unknown, Offer::Unknown};
};

X11Transfers::X11Transfers(xcb_connection_t* connection, int timeoutMs)
    : SelectionTransfers(nullptr),
      connection_(connection),
      root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
      timeoutMs_(timeoutMs),
      clipboard_(atom("CLIPBOARD")),
      primary_(PrimaryAtom),
      targets_(atom("TARGETS")),
      incr_(atom("INCR")),
      utf8_(atom("UTF8_STRING")),
      utf8Plain_(atom("text/plain;charset=utf-8")),
      property_(atom("VELLARO_SELECTION")) {
    textTypes_ = {utf8_, utf8Plain_, Latin1Atom, atom("TEXT")};
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { receive(); });
    // Asks what is offered right away, so an answer may be known before the first edit menu opens.
    // It needs the atoms and the notifier set up above.
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        ownerChanged(mode);
    }
}

X11Transfers::~X11Transfers() {
    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect closes
    // that. The server destroys the remaining windows itself when the connection ends.
    notifier_.reset();
    transfers_.clear();  // nobody is called back at exit
    xcb_disconnect(connection_);
}

xcb_atom_t X11Transfers::atom(const char* name) const {
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    // A round trip to the server for each name. The 0 has the server create an atom it does not
    // know yet.
    const auto reply =
            owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, length, name), nullptr));
    return reply ? reply->atom : NoAtom;
}

void X11Transfers::read(QClipboard::Mode mode, Done done) {
    // A second paste during the wait joins the first: one request to the owner, and both callbacks
    // get the same text.
    if (Transfer* pending = find(mode, Ask::Text)) {
        pending->waiting.push_back(std::move(done));
        return;
    }
    Transfer& transfer = start(mode, Ask::Text);
    transfer.waiting.push_back(std::move(done));
    ask(transfer, utf8_);
}

// Returns what is known now; the answer to a question sent here shows only in a later call. Until
// then the previous answer stands, or Unknown after a change of owner.
SelectionTransfers::Offer X11Transfers::offer(QClipboard::Mode mode) {
    if (find(mode, Ask::Targets) == nullptr) {
        ask(start(mode, Ask::Targets), targets_);  // for the next time: owners change their minds
    }
    return offers_[indexOf(mode)];
}

// A text transfer on its way is left running, since its callbacks still wait for their one call.
// Only the target query, which has none, can be dropped silently.
void X11Transfers::ownerChanged(QClipboard::Mode mode) {
    offers_[indexOf(mode)] = Offer::Unknown;
    if (Transfer* pending = find(mode, Ask::Targets)) {
        drop(*pending);  // asked of the owner before
    }
    ask(start(mode, Ask::Targets), targets_);
}

X11Transfers::Transfer* X11Transfers::find(QClipboard::Mode mode, Ask ask) {
    for (const auto& transfer : transfers_) {
        if (transfer->mode == mode && transfer->ask == ask) {
            return transfer.get();
        }
    }
    return nullptr;
}

X11Transfers::Transfer* X11Transfers::find(xcb_window_t window) {
    for (const auto& transfer : transfers_) {
        if (transfer->window == window) {
            return transfer.get();
        }
    }
    return nullptr;
}

// Each transfer has a window of its own: an answer that comes after its transfer was given
// up finds no window and cannot be taken for the answer to a later one.
X11Transfers::Transfer& X11Transfers::start(QClipboard::Mode mode, Ask ask) {
    auto transfer = std::make_unique<Transfer>();
    transfer->mode = mode;
    transfer->ask = ask;
    transfer->window = xcb_generate_id(connection_);
    // The pieces of an incremental transfer are announced by property events alone. Without this
    // mask they would go unnoticed and the transfer would run into its timeout.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, 0, transfer->window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    transfers_.push_back(std::move(transfer));
    return *transfers_.back();
}

// Can be called again on the same transfer with another target: the window stays and the silence
// timer starts afresh.
void X11Transfers::ask(Transfer& transfer, xcb_atom_t target) {
    transfer.target = target;
    xcb_convert_selection(connection_, transfer.window, selectionOf(transfer.mode), target, property_,
                          XCB_CURRENT_TIME);
    // xcb only buffers requests; without the flush the question could sit here while the timer
    // runs.
    xcb_flush(connection_);
    transfer.silence.start(timeoutMs_, this);
}

void X11Transfers::timerEvent(QTimerEvent* event) {
    // finish erases from the vector this loop walks, so the loop must be left right after it.
    for (const auto& transfer : transfers_) {
        if (transfer->silence.timerId() == event->timerId()) {
            qCDebug(lcSelection) << "the owner did not answer in time;"
                                 << (transfer->ask == Ask::Text ? "nothing pasted" : "what it offers is unknown");
            finish(*transfer, false);
            return;
        }
    }
}

// Frees the transfer passed in, and its timer with it. The window is read first, and the entry is
// found by address.
void X11Transfers::drop(Transfer& transfer) {
    xcb_destroy_window(connection_, transfer.window);
    xcb_flush(connection_);
    transfers_.erase(std::find_if(transfers_.begin(), transfers_.end(),
                                  [&transfer](const auto& held) { return held.get() == &transfer; }));
}

void X11Transfers::finish(Transfer& transfer, bool answered) {
    if (transfer.ask == Ask::Targets && !answered) {
        offers_[indexOf(transfer.mode)] = Offer::Silent;
    }
    // Decoded while the transfer still exists. Every failure leaves the text empty, which is what
    // the callbacks get for nothing to paste.
    const QString text = answered && transfer.ask == Ask::Text ? decoded(transfer) : QString();
    if (answered && transfer.ask == Ask::Text) {
        qCDebug(lcSelection) << "the owner answered:" << transfer.data.size() << "bytes";
    }
    // Moved out before drop frees the transfer that holds them. As it is also off the list by
    // then, a callback that reads again starts a new request and does not join this finished one.
    std::vector<Done> waiting = std::move(transfer.waiting);
    drop(transfer);
    for (const Done& done : waiting) {
        done(text);  // may ask again: the transfer is gone by now
    }
}

QString X11Transfers::decoded(const Transfer& transfer) const {
    // After the fallback to STRING the bytes are Latin-1: a lone 0xE9 is "é" there but invalid as
    // UTF-8.
    if (transfer.target == Latin1Atom) {
        return QString::fromLatin1(transfer.data);
    }
    return decodedWithRoom(transfer.data);
}

void X11Transfers::receive() {
    // Runs until the queue is empty: waiting for a reply in handle can read further events into
    // xcb's queue, and the socket would not signal those again.
    while (const auto event = owned(xcb_poll_for_event(connection_))) {
        handle(*event);
    }
    if (xcb_connection_has_error(connection_) != 0) {
        qCWarning(lcSelection) << "the connection to the X server for the clipboard broke";
        // A closed socket stays readable, so the notifier would otherwise fire without end. The
        // transfers still open are then finished as unanswered, which calls their callbacks with
        // an empty text.
        notifier_->setEnabled(false);
        while (!transfers_.empty()) {
            finish(*transfers_.front(), false);
        }
    }
}

void X11Transfers::handle(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by another client, as an owner's SelectionNotify is: 159 &
    // 0x7f gives 31, XCB_SELECTION_NOTIFY.
    switch (event.response_type & 0x7f) {
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (Transfer* transfer = find(notify.requestor)) {
                selectionNotified(*transfer, notify);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (Transfer* transfer = find(notify.window)) {
                propertyChanged(*transfer, notify);
            }
            break;
        }
        default:
            break;  // errors of a window already gone, mostly
    }
}

void X11Transfers::selectionNotified(Transfer& transfer, const xcb_selection_notify_event_t& event) {
    if (event.property == NoAtom) {
        // No property means the owner refused the type. UTF-8 text is asked for first and STRING
        // once after it; if that is refused too, the data is still empty and so is the text
        // delivered.
        if (transfer.ask == Ask::Text && transfer.target == utf8_) {
            ask(transfer, Latin1Atom);  // an owner of the old kind
            return;
        }
        if (transfer.ask == Ask::Targets) {
            offers_[indexOf(transfer.mode)] = hasOwner(transfer.mode) ? Offer::Unknown : Offer::NoText;
        }
        finish(transfer, transfer.ask == Ask::Text);
        return;
    }
    const auto value = takeValue(transfer);
    // takeValue has already finished and freed the transfer here, so it must not be used again.
    if (!value) {
        return;
    }
    if (value->type == incr_) {
        // The owner sends its text in pieces, each once we have taken the one before;
        // deleting the property (done) asks for the first.
        qCDebug(lcSelection) << "incremental transfer";
        transfer.incremental = true;
        // The owner tells at least how much will come: room for it at once spares a copy of
        // all that came before at each growth. Only a hint, so a modest bound on it.
        if (xcb_get_property_value_length(value.get()) >= 4 && value->format == 32) {
            // 268,435,456 bytes. A hint of 1,000,000 reserves just that, one of 3,000,000,000 only
            // this bound; a longer text still fits, as append grows the array.
            constexpr quint32 MostReserved = 256u << 20;
            const quint32 hint = *static_cast<const quint32*>(xcb_get_property_value(value.get()));
            transfer.data.reserve(static_cast<qsizetype>(std::min(hint, MostReserved)));
        }
        transfer.silence.start(timeoutMs_, this);
        return;
    }
    if (transfer.ask == Ask::Targets) {
        offerAnswered(transfer, value.get());
        finish(transfer, true);
        return;
    }
    // Copies the bytes, because the reply that holds them is freed on return.
    transfer.data = QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                               xcb_get_property_value_length(value.get()));
    finish(transfer, true);
}

void X11Transfers::propertyChanged(Transfer& transfer, const xcb_property_notify_event_t& event) {
    // Lets through only new pieces. The owner's first write comes before incremental is set, and
    // our own deletion of the property is reported with another state.
    if (!transfer.incremental || event.atom != property_ || event.state != XCB_PROPERTY_NEW_VALUE) {
        return;
    }
    const auto value = takeValue(transfer);
    if (!value) {
        return;
    }
    const int length = xcb_get_property_value_length(value.get());
    if (length == 0) {
        qCDebug(lcSelection) << "incremental transfer done:" << transfer.data.size() << "bytes";
        finish(transfer, true);  // an empty piece ends it
        return;
    }
    // Pieces are joined as raw bytes and decoded only at the end, so a UTF-8 character split
    // between two of them comes out whole.
    transfer.data.append(static_cast<const char*>(xcb_get_property_value(value.get())), length);
    transfer.silence.start(timeoutMs_, this);
}

// The answer the owner put on the transfer's window, taken off it; without one the transfer
// has failed and is finished.
Reply<xcb_get_property_reply_t> X11Transfers::takeValue(Transfer& transfer) {
    // The 1 deletes the property once it is read, which tells an incremental owner to send the
    // next piece. The length counts four-byte units: 0x1fffffff of them are 2,147,483,644 bytes,
    // which still fits an int.
    const auto cookie =
            xcb_get_property(connection_, 1, transfer.window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, WholeProperty);
    auto value = owned(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!value) {
        finish(transfer, false);
    }
    return value;
}

bool X11Transfers::hasOwner(QClipboard::Mode mode) {
    const auto cookie = xcb_get_selection_owner(connection_, selectionOf(mode));
    const auto reply = owned(xcb_get_selection_owner_reply(connection_, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void X11Transfers::offerAnswered(Transfer& transfer, const xcb_get_property_reply_t* targets) {
    bool text = false;
    // A list of types is an array of 32-bit atoms, so 20 bytes hold 5 of them. An answer in
    // another format counts as offering no text.
    if (targets->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(targets));
        const int count = xcb_get_property_value_length(targets) / 4;
        text = std::any_of(atoms, atoms + count, [this](xcb_atom_t offered) {
            return std::find(textTypes_.begin(), textTypes_.end(), offered) != textTypes_.end();
        });
    }
    offers_[indexOf(transfer.mode)] = text ? Offer::Text : Offer::NoText;
}

}  // namespace

std::unique_ptr<SelectionTransfers> SelectionTransfers::open(int timeoutMs) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    // The same server as Qt's: Qt takes it from DISPLAY too.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, never null, and that too must be given to
    // xcb_disconnect. On success X11Transfers takes the connection over and closes it.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11Transfers>(connection, timeoutMs);
}

#else

// Built without XCB there are no transfers, and ClipboardReader takes everything from QClipboard.
std::unique_ptr<SelectionTransfers> SelectionTransfers::open(int) {
    return nullptr;
}

#endif

}  // namespace vellaro::ui
