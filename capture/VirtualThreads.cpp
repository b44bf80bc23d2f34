#include "capture/VirtualThreads.h"

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "capture/ModifiedUtf8.h"

namespace corvane::capture {
namespace {

bool StartsWith(const std::string& text, std::size_t uAt, const char* pPrefix) {
    return text.compare(uAt, std::strlen(pPrefix), pPrefix) == 0;
}

// The decimal number at text[uAt, uEnd) when it is one that fits an int64_t.
bool ParseId(const std::string& text, std::size_t uAt, std::size_t uEnd, std::int64_t* pId) {
    if (uAt >= uEnd) return false;
    std::int64_t jlId = 0;
    for (std::size_t i = uAt; i < uEnd; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        if (jlId > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return false;
        jlId = jlId * 10 + (c - '0');
    }
    *pId = jlId;
    return true;
}

}  // namespace

void PrintFacts::Feed(const char* pText, std::size_t uLength) {
    while (uLength > 0) {
        const auto* pEnd = static_cast<const char*>(std::memchr(pText, '\n', uLength));
        if (pEnd == nullptr) {
            m_line.append(pText, uLength);
            return;
        }
        const auto uPart = static_cast<std::size_t>(pEnd - pText);
        m_line.append(pText, uPart);
        TakeLine(m_line, &m_facts);
        m_line.clear();
        pText += uPart + 1;
        uLength -= uPart + 1;
    }
}

void PrintFacts::TakeLine(const std::string& line, Facts* pFacts) {
    // A thread's first line: `"<name>" #<id>` then ` [<nid>]` (JDK 21 on), ` daemon` or ` prio=`.
    // The name may hold quotes and line feeds, so every `" #` of a line is tried.
    for (std::size_t uAt = line.find("\" #"); uAt != std::string::npos; uAt = line.find("\" #", uAt + 1)) {
        const std::size_t uDigits = uAt + 3;
        std::size_t uEnd = uDigits;
        while (uEnd < line.size() && line[uEnd] >= '0' && line[uEnd] <= '9') ++uEnd;
        std::int64_t jlId = 0;
        if (ParseId(line, uDigits, uEnd, &jlId) &&
            (StartsWith(line, uEnd, " [") || StartsWith(line, uEnd, " daemon") ||
             StartsWith(line, uEnd, " prio="))) {
            pFacts->ids.insert(jlId);
        }
    }
    // A frame: `\tat <class>.<method>(<module>@<version>/<source>)`; the first version seen is kept.
    if (!StartsWith(line, 0, "\tat ")) return;
    const std::size_t uOpen = line.find('(', 4);
    if (uOpen == std::string::npos) return;
    const std::size_t uSlash = line.find('/', uOpen + 1);
    const std::size_t uClose = line.find(')', uOpen + 1);
    if (uSlash == std::string::npos || uClose < uSlash) return;
    const std::string module = line.substr(uOpen + 1, uSlash - uOpen - 1);
    const std::size_t uVersion = module.find('@');
    if (uVersion == std::string::npos || uVersion == 0 || uVersion + 1 == module.size()) return;
    pFacts->modules.emplace(module.substr(0, uVersion), module);
}

bool PrintFacts::Lists(std::int64_t jlId) const {
    if (m_facts.ids.count(jlId) != 0) return true;
    if (m_line.empty()) return false;
    Facts last;
    TakeLine(m_line, &last);
    return last.ids.count(jlId) != 0;
}

std::string PrintFacts::ModuleAsPrinted(const std::string& module) const {
    const auto it = m_facts.modules.find(module);
    if (it != m_facts.modules.end()) return it->second;
    if (!m_line.empty()) {
        Facts last;
        TakeLine(m_line, &last);
        const auto itLast = last.modules.find(module);
        if (itLast != last.modules.end()) return itLast->second;
    }
    return module;
}

namespace {

using Json = nlohmann::json;

// One frame of the file dump (StackTraceElement.toString():
// `[<loader>/][<module>[@<version>]/]<class>.<method>(<source>)`) in the print's form
// `<class>.<method>([<module>@<version>/]<source>)`. The print names no class loader; it gives a
// module's version also where the file leaves it out (the JDK's own modules), so a module
// without one is completed from the print.
std::string FrameAsPrinted(const std::string& frame, const PrintFacts& facts) {
    // The prefix ends at the last `/` before the parenthesis that is not part of a hidden
    // class's name (`Foo$$Lambda/0x0000000043040210.run`). A class loader's name may hold `/`;
    // a module's name may not, so the module is what lies between the last two.
    const std::size_t uOpen = frame.find('(');
    if (uOpen == std::string::npos || frame.back() != ')') return frame;
    std::vector<std::size_t> slashes;
    for (std::size_t i = frame.find('/'); i < uOpen; i = frame.find('/', i + 1)) {
        if (StartsWith(frame, i + 1, "0x")) break;  // a hidden class: the rest is its name
        slashes.push_back(i);
    }
    std::string module;
    std::size_t uClass = 0;
    if (!slashes.empty()) {
        const std::size_t uFrom = slashes.size() == 1 ? 0 : slashes[slashes.size() - 2] + 1;
        module = frame.substr(uFrom, slashes.back() - uFrom);
        uClass = slashes.back() + 1;
    }
    if (!module.empty() && module.find('@') == std::string::npos) module = facts.ModuleAsPrinted(module);
    std::string printed = frame.substr(uClass, uOpen + 1 - uClass);
    if (!module.empty()) printed.append(module).push_back('/');
    printed.append(frame, uOpen + 1, std::string::npos);
    return printed;
}

// A lock line's object: the file gives `Objects.toIdentityString` (`<class>@<identity hash>`),
// the print `<0x<address>> (a <class>)`. The address is not in the file: the identity hash
// takes its place, so that lock lines of these entries refer to each other, though never to
// the addresses of the print's own entries.
std::string ObjectAsPrinted(const std::string& identity) {
    const std::size_t uAt = identity.rfind('@');
    if (uAt == std::string::npos) return "<" + identity + ">";
    return "<0x" + identity.substr(uAt + 1) + "> (a " + identity.substr(0, uAt) + ")";
}

// Collects one thread of the file dump at a time and appends its entry when the thread ends.
// JDK 25 writes `threadDump` {`threadContainers` [{`threads` [{`tid`, `name`, `state`,
// `virtual`, `parkBlocker` {`object`}, `blockedOn`, `waitingOn`, `stack` [...],
// `monitorsOwned` [{`depth`, `locks` [...]}], `carrier`}]}]}; JDK 21 only `tid`, `name` and
// `stack`. `tid` is a string on both (a number is taken too); other fields are passed over.
class ThreadDumpReader : public nlohmann::json_sax<Json> {
public:
    ThreadDumpReader(const PrintFacts& facts, std::string* pOut) : m_facts(facts), m_pOut(pOut) {}

    bool null() override {
        if (Top() == Where::kLocks) m_monitor.locks.emplace_back();  // a lock the compiler eliminated
        return true;
    }
    bool boolean(bool bValue) override {
        if (Top() == Where::kThread && m_key == "virtual") m_thread.bVirtual = bValue;
        return true;
    }
    bool number_integer(number_integer_t jlValue) override { return Number(std::to_string(jlValue)); }
    bool number_unsigned(number_unsigned_t ulValue) override { return Number(std::to_string(ulValue)); }
    bool number_float(number_float_t, const string_t& text) override { return Number(text); }
    bool string(string_t& value) override {
        switch (Top()) {
            case Where::kThread:
                if (m_key == "tid") {
                    m_thread.tid = std::move(value);
                } else if (m_key == "name") {
                    m_thread.name = std::move(value);
                } else if (m_key == "state") {
                    m_thread.state = std::move(value);
                    m_thread.bHasState = true;
                } else if (m_key == "blockedOn" || m_key == "waitingOn") {
                    m_thread.waitLine = (m_key == "blockedOn" ? "\t- waiting to lock " : "\t- waiting on ") +
                                        ObjectAsPrinted(value);
                }
                break;
            case Where::kStack:
                m_thread.stack.push_back(FrameAsPrinted(value, m_facts));
                break;
            case Where::kParkBlocker:
                if (m_key == "object") m_thread.parkBlocker = value;
                break;
            case Where::kMonitor:
                if (m_key == "depth") Number(value);
                break;
            case Where::kLocks:
                m_monitor.locks.push_back(std::move(value));
                break;
            default:
                break;
        }
        return true;
    }
    bool binary(binary_t&) override { return true; }

    bool key(string_t& value) override {
        m_key = std::move(value);
        return true;
    }
    bool start_object(std::size_t) override {
        const Where parent = Top();
        Where where = Where::kOther;
        if (m_nesting.empty()) {
            where = Where::kRoot;
        } else if (parent == Where::kRoot && m_key == "threadDump") {
            where = Where::kDump;
        } else if (parent == Where::kContainers) {
            where = Where::kContainer;
        } else if (parent == Where::kThreads) {
            where = Where::kThread;
            m_thread = Thread{};
        } else if (parent == Where::kThread && m_key == "parkBlocker") {
            where = Where::kParkBlocker;
        } else if (parent == Where::kMonitors) {
            where = Where::kMonitor;
            m_monitor = Monitor{};
        }
        m_nesting.push_back(where);
        return true;
    }
    bool end_object() override {
        if (Top() == Where::kThread) {
            AppendEntry();
        } else if (Top() == Where::kMonitor) {
            m_thread.monitors.push_back(std::move(m_monitor));
        }
        m_nesting.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        const Where parent = Top();
        Where where = Where::kOther;
        if (parent == Where::kDump && m_key == "threadContainers") {
            where = Where::kContainers;
        } else if (parent == Where::kContainer && m_key == "threads") {
            where = Where::kThreads;
        } else if (parent == Where::kThread && m_key == "stack") {
            where = Where::kStack;
        } else if (parent == Where::kThread && m_key == "monitorsOwned") {
            where = Where::kMonitors;
        } else if (parent == Where::kMonitor && m_key == "locks") {
            where = Where::kLocks;
        }
        m_nesting.push_back(where);
        return true;
    }
    bool end_array() override {
        m_nesting.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Where {
        kOther,
        kRoot,
        kDump,
        kContainers,
        kContainer,
        kThreads,
        kThread,
        kStack,
        kParkBlocker,
        kMonitors,
        kMonitor,
        kLocks
    };
    struct Monitor {
        std::string depth;
        std::vector<std::string> locks;  // empty: eliminated
    };
    struct Thread {
        std::string tid;
        std::string name;
        std::string state;
        bool bHasState = false;
        bool bVirtual = false;
        std::string parkBlocker;
        std::string waitLine;  // `- waiting to lock` or `- waiting on`, whole
        std::vector<std::string> stack;
        std::vector<Monitor> monitors;
    };

    Where Top() const { return m_nesting.empty() ? Where::kOther : m_nesting.back(); }

    bool Number(const std::string& text) {
        if (Top() == Where::kThread && m_key == "tid") m_thread.tid = text;
        if (Top() == Where::kMonitor && m_key == "depth") m_monitor.depth = text;
        return true;
    }

    // The print's own shape: the first line, the state, one line per frame with the lock lines
    // of that frame after it, an empty line. The file does not give what the print adds after
    // the state (`(parking)`, `(sleeping)`), nor the addresses of objects (see ObjectAsPrinted).
    void AppendEntry() {
        std::int64_t jlId = 0;
        if (ParseId(m_thread.tid, 0, m_thread.tid.size(), &jlId) && m_facts.Lists(jlId)) return;

        // JDK 21's file does not say which threads are virtual: there, every thread the print
        // lacks is taken for one.
        std::string entry = "\"" + m_thread.name + "\" #" + m_thread.tid;
        if (m_thread.bVirtual || !m_thread.bHasState) entry += " virtual";
        entry += '\n';
        if (m_thread.bHasState) entry += "   java.lang.Thread.State: " + m_thread.state + '\n';

        std::vector<std::vector<std::string>> lockLines(m_thread.stack.size() + 1);
        std::vector<std::string>& top = lockLines.front();
        if (!m_thread.parkBlocker.empty())
            top.push_back("\t- parking to wait for  " + ObjectAsPrinted(m_thread.parkBlocker));
        if (!m_thread.waitLine.empty()) top.push_back(m_thread.waitLine);
        for (const Monitor& monitor : m_thread.monitors) {
            std::int64_t jlDepth = 0;
            std::size_t uAt = m_thread.stack.size();  // a depth past the stack: after its last frame
            if (ParseId(monitor.depth, 0, monitor.depth.size(), &jlDepth) &&
                static_cast<std::uint64_t>(jlDepth) < m_thread.stack.size()) {
                uAt = static_cast<std::size_t>(jlDepth);
            }
            if (uAt == m_thread.stack.size() && uAt > 0) --uAt;
            for (const std::string& lock : monitor.locks) {
                // A null lock: the compiler eliminated it, and the file does not say of which class.
                lockLines[uAt].push_back(lock.empty() ? "\t- lock is eliminated"
                                                      : "\t- locked " + ObjectAsPrinted(lock));
            }
        }
        for (std::size_t i = 0; i < m_thread.stack.size(); ++i) {
            entry += "\tat " + m_thread.stack[i] + '\n';
            for (const std::string& line : lockLines[i]) entry += line + '\n';
        }
        if (m_thread.stack.empty()) {
            for (const std::string& line : lockLines.front()) entry += line + '\n';
        }
        entry += '\n';
        AppendAsModifiedUtf8(entry.data(), entry.size(), m_pOut);
    }

    const PrintFacts& m_facts;
    std::string* m_pOut;
    std::vector<Where> m_nesting;
    std::string m_key;
    Thread m_thread;
    Monitor m_monitor;
};

}  // namespace

bool AppendUnlistedThreads(std::istream& in, const PrintFacts& facts, std::string* pOut) {
    const std::size_t uBefore = pOut->size();
    bool bParsed = false;
    try {
        ThreadDumpReader reader(facts, pOut);
        bParsed = Json::sax_parse(in, &reader, Json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
    } catch (...) {  // the parser's and the reader's allocations (bad_alloc); nothing else throws
        bParsed = false;
    }
    if (!bParsed) pOut->resize(uBefore);
    return bParsed;
}

}  // namespace corvane::capture
