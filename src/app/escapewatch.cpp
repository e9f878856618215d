#include "app/escapewatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtDebug>

#ifdef VOLUTRA_HAVE_XCB
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#endif

#ifdef VOLUTRA_HAVE_XCB
namespace {
constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;
}

class EscapeWatch::XGrab {
public:
    explicit XGrab(std::atomic<bool>& cancel) : cancel_(cancel) {}
    ~XGrab()
    {
        notifier_.reset();
        if (connection_)
            xcb_disconnect(connection_);
    }

    // A connection to the program's X server, or null when there is none.
    static std::unique_ptr<XGrab> Open(std::atomic<bool>& cancel)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto grab = std::make_unique<XGrab>(cancel);
        // DISPLAY names the server Qt's own connection went to, unless -display overrode it.
        grab->connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(grab->connection_)) {
            qWarning("Esc cannot stop renders: no second connection to the X server");
            return nullptr;
        }
        grab->notifier_ =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(grab->connection_), QSocketNotifier::Read);
        QObject::connect(grab->notifier_.get(), &QSocketNotifier::activated, grab->notifier_.get(),
                         [raw = grab.get()] { raw->Read(true); });
        return grab;
    }

    void Grab(xcb_window_t window)
    {
        // The keymap may have changed since the last render.
        keys_ = EscapeKeys();
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t key : keys_)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, window, XCB_MOD_MASK_ANY, key, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                // Another client holds Esc on this window: it waits like any other key then.
                qWarning("Esc cannot stop this render: X error %d grabbing the key", error->error_code);
                std::free(error);
            }
        window_ = window;
    }

    void Ungrab()
    {
        for (xcb_keycode_t key : keys_)
            xcb_ungrab_key(connection_, key, window_, XCB_MOD_MASK_ANY);
        xcb_flush(connection_);
        // A press that came in after the render ended stops nothing.
        Read(false);
    }

private:
    std::vector<xcb_keycode_t> EscapeKeys() const
    {
        std::vector<xcb_keycode_t> keys;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr);
        if (!reply)
            return keys;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        const int perKey = reply->keysyms_per_keycode;
        for (int k = 0; perKey > 0 && k < length; ++k)
            if (keysyms[k] == kEscapeKeysym) {
                const auto key = static_cast<xcb_keycode_t>(setup->min_keycode + k / perKey);
                if (keys.empty() || keys.back() != key)
                    keys.push_back(key);
            }
        std::free(reply);
        return keys;
    }

    void Read(bool cancels)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // While Esc is held the keyboard stays grabbed, and other keys come here too.
            if (cancels && (event->response_type & 0x7f) == XCB_KEY_PRESS
                && std::find(keys_.begin(), keys_.end(), reinterpret_cast<xcb_key_press_event_t*>(event)->detail)
                       != keys_.end())
                cancel_.store(true);
            std::free(event);
        }
        if (xcb_connection_has_error(connection_))
            notifier_->setEnabled(false);
    }

    std::atomic<bool>& cancel_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<xcb_keycode_t> keys_;
    xcb_window_t window_ = 0;
};
#else
class EscapeWatch::XGrab {};
#endif

EscapeWatch::EscapeWatch(QWidget* window, std::atomic<bool>& cancel)
    : QObject(window), window_(window), cancel_(cancel)
{
}

EscapeWatch::~EscapeWatch()
{
    Disarm();
}

void EscapeWatch::Arm()
{
    if (armed_)
        return;
    armed_ = true;
    qApp->installEventFilter(this);
#ifdef VOLUTRA_HAVE_XCB
    if (!triedGrab_) {
        triedGrab_ = true;
        grab_ = XGrab::Open(cancel_);
    }
    if (grab_)
        grab_->Grab(static_cast<xcb_window_t>(window_->winId()));
#endif
}

void EscapeWatch::Disarm()
{
    if (!armed_)
        return;
    armed_ = false;
    qApp->removeEventFilter(this);
#ifdef VOLUTRA_HAVE_XCB
    if (grab_)
        grab_->Ungrab();
#endif
}

bool EscapeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel_.store(true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
