// A desktop notification service for tests: owns org.freedesktop.Notifications on the session bus in
// DBUS_SESSION_BUS_ADDRESS and appends "title|body" of every note it is sent to the file named by its
// argument. Writes "ready" there once it owns the name; runs until killed.
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// GDBus checks incoming calls against this description, so the eight inputs of Notify must stay in
// step with the format string that onCall unpacks them with.
const char* kInterface =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

std::string logFile;
// Starts at 1 because zero is not a valid notification id.
guint32 nextId = 1;

// The file is opened and closed for each line, so a test polling it sees a line as soon as this
// returns.
void append(const std::string& line) { std::ofstream(logFile, std::ios::app) << line << '\n'; }

// Answers the calls of the interface by name. Each branch must complete the invocation, or the
// caller would wait until its call times out.
void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* invocation, gpointer) {
    const std::string m = method;
    if (m == "Notify") {
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        // The & formats borrow the strings from params, so they are not freed and hold only while
        // params lives. The null pointers skip the actions, the hints and the timeout.
        g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                      nullptr);
        // Written before the reply, so once the sender has its answer the note is already in the
        // file.
        append(std::string(summary) + "|" + body);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", nextId++));
    } else if (m == "GetCapabilities") {
        // The ^as format reads up to the closing null.
        const gchar* caps[] = {"body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (m == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "stunts", "1", "1.2"));
    } else {
        // The remaining method, CloseNotification, returns nothing, so its reply is empty.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Only method calls have a handler, since the interface declares no properties.
const GDBusInterfaceVTable kVtable = {onCall, nullptr, nullptr, {}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_notification_daemon LOGFILE\n");
        return 2;
    }
    logFile = argv[1];
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    // The object is registered before the name is requested, so a client that sees the name finds
    // something answering behind it.
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &kVtable, nullptr,
                                      nullptr, &error);
    // The callback runs from the main loop below, so "ready" appears only once calls can be served
    // too. Handlers share that one loop, which is why nextId needs no lock.
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer) { append("ready"); }, nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
