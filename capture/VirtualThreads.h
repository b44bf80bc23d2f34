// The threads a thread print leaves out. On JDK 21 and later the JVM's thread print lists no
// parked virtual thread; its file dump ("Thread.dump_to_file -format=json") lists every thread.
// These pieces turn the file dump's threads that the print lacks into entries of the print's
// own shape, so that the two texts together read as one thread dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <unordered_set>

namespace corvane::capture {

// What the JVM's own thread print says about its threads, gathered from its text (modified
// UTF-8) fed in slices of any size (a slice may end anywhere, even inside a multi-byte
// character): the id of every thread it lists (each thread's first line carries `#<id>`, e.g.
// `"main" #1 [12345] prio=5 os_prio=0 ...` on JDK 21+, `"main" #1 prio=5 ...` before), and the
// version each named module is printed with in frames (`(java.base@25.0.3/Thread.java:540)`).
class PrintFacts {
public:
    void Feed(const char* pText, std::size_t uLength);
    bool Lists(std::int64_t jlId) const;
    // "java.base@25.0.3" for "java.base" when the print showed that module with a version;
    // else the name alone.
    std::string ModuleAsPrinted(const std::string& module) const;

private:
    struct Facts {
        std::unordered_set<std::int64_t> ids;
        std::map<std::string, std::string, std::less<>> modules;  // name -> name@version
    };
    static void TakeLine(const std::string& line, Facts* pFacts);

    Facts m_facts;
    std::string m_line;  // the line read so far; a text's last line may lack its line feed
};

// Reads the file dump's JSON from `in` with nlohmann-json's SAX interface (streaming) and
// appends to *pOut, in modified UTF-8, one entry per thread the file lists and `facts` does
// not. Answers false and leaves *pOut as it was when the JSON does not parse or is truncated.
// Only one thread's fields are held at a time. Never throws.
bool AppendUnlistedThreads(std::istream& in, const PrintFacts& facts, std::string* pOut);

}  // namespace corvane::capture
