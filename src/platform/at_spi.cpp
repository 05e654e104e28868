#include "platform/at_spi.h"

#ifndef _WIN32

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <gio/gio.h>

namespace zerbavo::platform {

namespace {

constexpr int CALL_TIMEOUT_MS = 2000;
constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* REGISTRY_PATH = "/org/a11y/atspi/registry";
// Several signals come in a burst when a reader starts (one per event kind it registers);
// they are read as one change.
constexpr guint SETTLE_MS = 150;

struct Unref {
    void operator()(GDBusConnection* connection) const {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;
using Variant = std::unique_ptr<GVariant, Unref>;

Connection connect_to(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return Connection(connection);
}

Variant call(GDBusConnection* connection, const char* destination, const char* path,
             const char* interface, const char* method, GVariant* arguments,
             const char* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, destination, path, interface, method, arguments, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &error);
    g_clear_error(&error);
    return Variant(reply);
}

// The accessibility bus: where GTK's own bridge looks, without ever launching a session bus
// (GLib would start one through X11 when none is set).
std::string accessibility_bus_address() {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address)
        return address;
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) return {};
    const Connection bus = connect_to(session);
    if (!bus) return {};
    // Asking starts the bus's launcher when it is not yet running, as the toolkit's bridge does.
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return {};
    const Variant owned(reply);
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    return address ? address : "";
}

// Orca is a Python script: its process is named after it, or runs it as the interpreter's
// first argument.
bool is_orca(unsigned pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    std::size_t start = 0;
    for (int argument = 0; argument < 2 && start < cmdline.size(); ++argument) {
        const std::size_t end = cmdline.find('\0', start);
        const std::string word = cmdline.substr(start, end - start);
        if (std::filesystem::path(word).filename() == "orca") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// The reader among the registry's listeners: a reader follows the focus. Both questions go to
// the bus's own daemons, never to an application, so they cannot wait on this program's own
// (busy) main loop.
std::string reader_on(GDBusConnection* bus) {
    const Variant events =
        call(bus, REGISTRY, REGISTRY_PATH, REGISTRY, "GetRegisteredEvents", nullptr, "(a(ss))");
    if (!events) return {};
    std::set<std::string> listeners;
    GVariantIter* iter = nullptr;
    g_variant_get(events.get(), "(a(ss))", &iter);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(iter, "(&s&s)", &name, &event)) {
        const std::string kind = event;
        if (kind.rfind("Focus:", 0) == 0 || kind.rfind("Object:StateChanged:Focused", 0) == 0)
            listeners.insert(name);
    }
    g_variant_iter_free(iter);
    for (const std::string& listener : listeners) {
        const Variant pid =
            call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetConnectionUnixProcessID", g_variant_new("(s)", listener.c_str()), "(u)");
        if (!pid) continue;
        guint32 process = 0;
        g_variant_get(pid.get(), "(u)", &process);
        if (process != static_cast<guint32>(getpid()) && is_orca(process)) return "Orca";
    }
    return {};
}

}  // namespace

std::string at_spi_screen_reader() {
    const std::string address = accessibility_bus_address();
    if (address.empty()) return {};
    const Connection bus = connect_to(address);
    return bus ? reader_on(bus.get()) : std::string();
}

struct AtSpiReaderWatch::State {
    std::function<void(const std::string&)> changed;
    Connection bus;
    std::string reader;
    guint registry_signals = 0;
    guint owner_signals = 0;
    guint settle = 0;

    // A signal already queued may arrive after the watch has gone: it holds the state weakly.
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, gpointer data) {
        const auto state = static_cast<std::weak_ptr<State>*>(data)->lock();
        if (state && state->settle == 0)
            state->settle = g_timeout_add(SETTLE_MS, &State::recheck, state.get());
    }
    static void forget(gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); }

    static gboolean recheck(gpointer data) {
        auto* state = static_cast<State*>(data);
        state->settle = 0;
        std::string now = reader_on(state->bus.get());
        if (now != state->reader) {
            state->reader = std::move(now);
            state->changed(state->reader);
        }
        return G_SOURCE_REMOVE;
    }
};

AtSpiReaderWatch::AtSpiReaderWatch(std::function<void(const std::string&)> changed)
    : state_(std::make_shared<State>()) {
    state_->changed = std::move(changed);
    const std::string address = accessibility_bus_address();
    if (address.empty()) return;
    state_->bus = connect_to(address);
    if (!state_->bus) return;
    GDBusConnection* bus = state_->bus.get();
    // A reader registers its listeners when it starts; when it ends, it leaves the bus.
    state_->registry_signals = g_dbus_connection_signal_subscribe(
        bus, REGISTRY, REGISTRY, nullptr, REGISTRY_PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &State::on_signal, new std::weak_ptr<State>(state_), &State::forget);
    state_->owner_signals = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::on_signal,
        new std::weak_ptr<State>(state_), &State::forget);
    state_->reader = reader_on(bus);
}

AtSpiReaderWatch::~AtSpiReaderWatch() {
    if (state_->settle) g_source_remove(state_->settle);
    if (!state_->bus) return;
    g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->registry_signals);
    g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->owner_signals);
}

const std::string& AtSpiReaderWatch::reader() const { return state_->reader; }

}  // namespace zerbavo::platform

#else

namespace zerbavo::platform {

std::string at_spi_screen_reader() { return {}; }

struct AtSpiReaderWatch::State {
    std::string reader;
};

AtSpiReaderWatch::AtSpiReaderWatch(std::function<void(const std::string&)>)
    : state_(std::make_shared<State>()) {}
AtSpiReaderWatch::~AtSpiReaderWatch() = default;
const std::string& AtSpiReaderWatch::reader() const { return state_->reader; }

}  // namespace zerbavo::platform

#endif
