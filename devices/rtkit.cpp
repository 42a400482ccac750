// rtkit over the system D-Bus, through libdbus-1 with its own header, the
// library itself loaded with dlopen only when a thread asks for realtime.
#include "devices/rtkit.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";

// libdbus's own calls, looked up when a thread first asks for realtime.
struct LibDBus {
  decltype(&dbus_error_init) error_init;
  decltype(&dbus_error_free) error_free;
  decltype(&dbus_connection_open_private) connection_open_private;
  decltype(&dbus_connection_close) connection_close;
  decltype(&dbus_connection_unref) connection_unref;
  decltype(&dbus_message_new_method_call) message_new_method_call;
  decltype(&dbus_message_append_args) message_append_args;
  decltype(&dbus_connection_send_with_reply_and_block) connection_send_with_reply_and_block;
  decltype(&dbus_message_unref) message_unref;
  decltype(&dbus_message_iter_init) message_iter_init;
  decltype(&dbus_message_iter_get_arg_type) message_iter_get_arg_type;
  decltype(&dbus_message_iter_recurse) message_iter_recurse;
  decltype(&dbus_message_iter_get_basic) message_iter_get_basic;
};

template <typename F>
bool Bind(void* library, F& function, const char* name)
{
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// Loaded once and kept: libdbus is not made to be unloaded. Null, with
// `why` said, where it is missing or lacks a call.
const LibDBus* LoadLibDBus(std::string& why)
{
  static std::string failure;
  static const LibDBus* const loaded = []() -> const LibDBus* {
    void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      failure = "libdbus-1 is not installed";
      return nullptr;
    }
    static LibDBus d;
    const bool complete = Bind(library, d.error_init, "dbus_error_init") && Bind(library, d.error_free, "dbus_error_free") &&
        Bind(library, d.connection_open_private, "dbus_connection_open_private") &&
        Bind(library, d.connection_close, "dbus_connection_close") &&
        Bind(library, d.connection_unref, "dbus_connection_unref") &&
        Bind(library, d.message_new_method_call, "dbus_message_new_method_call") &&
        Bind(library, d.message_append_args, "dbus_message_append_args") &&
        Bind(library, d.connection_send_with_reply_and_block, "dbus_connection_send_with_reply_and_block") &&
        Bind(library, d.message_unref, "dbus_message_unref") && Bind(library, d.message_iter_init, "dbus_message_iter_init") &&
        Bind(library, d.message_iter_get_arg_type, "dbus_message_iter_get_arg_type") &&
        Bind(library, d.message_iter_recurse, "dbus_message_iter_recurse") &&
        Bind(library, d.message_iter_get_basic, "dbus_message_iter_get_basic");
    if (!complete) {
      failure = "libdbus-1 lacks the calls needed";
      return nullptr;
    }
    return &d;
  }();
  why = failure;
  return loaded;
}

// One private connection to the system bus, closed on leaving; each call
// waits at most what is left of the bound given at the start.
class SystemBus {
 public:
  SystemBus(const LibDBus& d, Clock::time_point deadline) : d_(d), deadline_(deadline) {}
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;
  ~SystemBus()
  {
    if (connection_) {
      d_.connection_close(connection_);
      d_.connection_unref(connection_);
    }
  }

  // Connects and says Hello (the bus forwards nothing before it). libdbus's
  // own registration waits 25 s for a bus that does not answer.
  bool Open(std::string& why)
  {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address || !*address)
      address = "unix:path=/var/run/dbus/system_bus_socket";
    Error error(d_);
    connection_ = d_.connection_open_private(address, &error.data);
    if (!connection_) {
      why = "there is no system bus" + error.Said();
      return false;
    }
    DBusMessage* hello =
        d_.message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    DBusMessage* reply = Call(hello, error);
    if (!reply) {
      why = "the system bus did not answer";
      return false;
    }
    d_.message_unref(reply);
    return true;
  }

  // An rtkit property as an integer; false with `why` said when there is none.
  bool ReadProperty(const char* property, long long& value, std::string& why)
  {
    DBusMessage* get = d_.message_new_method_call(kRtkitName, kRtkitPath, "org.freedesktop.DBus.Properties", "Get");
    const char* interface = kRtkitName;
    if (get)
      d_.message_append_args(get, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    Error error(d_);
    DBusMessage* reply = Call(get, error);
    if (!reply) {
      why = error.Named("ServiceUnknown") || error.Named("NameHasNoOwner") ? "rtkit is not running"
                                                                               : "rtkit did not answer" + error.Said();
      return false;
    }
    DBusMessageIter top;
    DBusMessageIter inner;
    bool read = false;
    if (d_.message_iter_init(reply, &top) && d_.message_iter_get_arg_type(&top) == DBUS_TYPE_VARIANT) {
      d_.message_iter_recurse(&top, &inner);
      read = ReadInteger(inner, value);
    }
    d_.message_unref(reply);
    if (!read)
      why = std::string("rtkit's ") + property + " is not a number";
    return read;
  }

  bool MakeThreadRealtime(pid_t tid, int priority, std::string& why)
  {
    DBusMessage* call = d_.message_new_method_call(kRtkitName, kRtkitPath, kRtkitName, "MakeThreadRealtime");
    const std::uint64_t thread = static_cast<std::uint64_t>(tid);
    const std::uint32_t asked = static_cast<std::uint32_t>(priority);
    if (call)
      d_.message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID);
    Error error(d_);
    DBusMessage* reply = Call(call, error);
    if (!reply) {
      why = error.Named("NoReply") ? "rtkit did not answer" : "rtkit refused" + error.Said();
      return false;
    }
    d_.message_unref(reply);
    return true;
  }

 private:
  struct Error {
    explicit Error(const LibDBus& d) : d(d) { d.error_init(&data); }
    ~Error() { d.error_free(&data); }
    bool Named(std::string_view last) const
    {
      const std::string_view name = data.name ? data.name : "";
      return name.size() > last.size() && name.substr(name.size() - last.size()) == last &&
             name[name.size() - last.size() - 1] == '.';
    }
    // " (message)", or nothing.
    std::string Said() const { return data.message && *data.message ? std::string(" (") + data.message + ")" : ""; }
    const LibDBus& d;
    DBusError data;
  };

  // Sends `message` (consumed) and waits for its reply within the bound.
  DBusMessage* Call(DBusMessage* message, Error& error)
  {
    if (!message)
      return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    DBusMessage* reply = nullptr;
    if (left > 0)
      reply = d_.connection_send_with_reply_and_block(connection_, message, static_cast<int>(left), &error.data);
    d_.message_unref(message);
    return reply;
  }

  bool ReadInteger(DBusMessageIter& iter, long long& value)
  {
    switch (d_.message_iter_get_arg_type(&iter)) {
      case DBUS_TYPE_INT32: {
        std::int32_t v = 0;
        d_.message_iter_get_basic(&iter, &v);
        value = v;
        return true;
      }
      case DBUS_TYPE_UINT32: {
        std::uint32_t v = 0;
        d_.message_iter_get_basic(&iter, &v);
        value = v;
        return true;
      }
      case DBUS_TYPE_INT64: {
        std::int64_t v = 0;
        d_.message_iter_get_basic(&iter, &v);
        value = v;
        return true;
      }
      case DBUS_TYPE_UINT64: {
        std::uint64_t v = 0;
        d_.message_iter_get_basic(&iter, &v);
        value = static_cast<long long>(std::min<std::uint64_t>(v, INT64_MAX));
        return true;
      }
      default:
        return false;
    }
  }

  const LibDBus& d_;
  const Clock::time_point deadline_;
  DBusConnection* connection_ = nullptr;
};

// rtkit refuses a process whose hard RLIMIT_RTTIME is above its maximum:
// the kernel's guard against a realtime thread that never sleeps.
bool LimitRealtimeRunTime(long long usec_max, std::string& why)
{
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0 || usec_max <= 0) {
    why = "RLIMIT_RTTIME cannot be set to rtkit's maximum";
    return false;
  }
  const rlim_t most = static_cast<rlim_t>(usec_max);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= most)
    return true;
  limit.rlim_max = most;
  limit.rlim_cur = limit.rlim_cur == RLIM_INFINITY ? most : std::min(limit.rlim_cur, most);
  if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
    why = std::string("RLIMIT_RTTIME cannot be set to rtkit's maximum (") + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// What the caller and the thread that talks to rtkit share: what that thread
// waits for now, its answer once it has one, and whether the caller has gone.
struct Exchange {
  std::mutex mutex;
  std::condition_variable answered;
  std::string waiting_for = "the system bus did not answer";
  bool done = false;
  bool given_up = false;
  RtkitAnswer answer;

  // False once the caller has given up: nothing more is to be asked or
  // changed. Otherwise notes what to say should the next step hang.
  bool Proceed(const char* if_it_hangs)
  {
    std::lock_guard lock(mutex);
    waiting_for = if_it_hangs;
    return !given_up;
  }
};

RtkitAnswer Converse(const LibDBus& d, pid_t tid, int priority, Clock::time_point deadline, Exchange& exchange)
{
  RtkitAnswer answer;
  SystemBus bus(d, deadline);
  long long cap = 0;
  long long usec_max = 0;
  if (!bus.Open(answer.reason) || !exchange.Proceed("rtkit did not answer") ||
      !bus.ReadProperty("MaxRealtimePriority", cap, answer.reason) ||
      !bus.ReadProperty("RTTimeUSecMax", usec_max, answer.reason))
    return answer;
  if (cap < 1) {
    answer.reason = "rtkit allows no realtime priority";
    return answer;
  }
  const int asked = static_cast<int>(std::min<long long>(priority, cap));
  if (!exchange.Proceed("rtkit did not answer") || !LimitRealtimeRunTime(usec_max, answer.reason) ||
      !bus.MakeThreadRealtime(tid, asked, answer.reason))
    return answer;
  answer.granted = true;
  answer.priority = asked;
  return answer;
}

}  // namespace

// libdbus bounds a call's wait for its reply but not its wait for the bus
// to finish authenticating, which a bus that accepts and never answers makes
// endless: the exchange runs on a thread of its own that is left behind if
// it overruns the bound, and asks nothing more once left.
RtkitAnswer AskRtkitForRealtime(pid_t tid, int priority, std::chrono::milliseconds bound)
{
  RtkitAnswer answer;
  const LibDBus* d = LoadLibDBus(answer.reason);
  if (!d)
    return answer;
  const Clock::time_point deadline = Clock::now() + bound;
  auto exchange = std::make_shared<Exchange>();
  try {
    std::thread([d, tid, priority, deadline, exchange] {
      RtkitAnswer reply = Converse(*d, tid, priority, deadline, *exchange);
      std::lock_guard lock(exchange->mutex);
      exchange->answer = std::move(reply);
      exchange->done = true;
      exchange->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    answer.reason = "no thread could be started to ask rtkit";
    return answer;
  }
  // A little past the calls' own bound, which ends them where libdbus keeps to it.
  std::unique_lock lock(exchange->mutex);
  if (exchange->answered.wait_until(lock, deadline + std::chrono::milliseconds(100), [&] { return exchange->done; }))
    return exchange->answer;
  exchange->given_up = true;
  answer.reason = exchange->waiting_for;
  return answer;
}
