#include "capture/virtual/EntryText.h"

namespace corvane::capture {

namespace {

bool AppendSpan(const Utf16Span& span, Utf16Text* pText) { return pText->Append(span.pUnits, span.uCount); }

// `<class>.<method>(` then the source as the JVM's print writes a frame (its
// print_stack_element): `<module>[@<version>]/` for a named module, then `Native Method`,
// `<file>:<line>`, `<file>` or `Unknown Source`, and `)`.
bool AppendFrame(const FrameParts& frame, Utf16Text* pText) {
    bool bOk = pText->AppendAscii("\tat ") && AppendSpan(frame.className, pText) && pText->AppendAscii('.') &&
               AppendSpan(frame.methodName, pText) && pText->AppendAscii('(');
    if (bOk && frame.moduleName.bPresent) {
        bOk = AppendSpan(frame.moduleName, pText);
        if (bOk && frame.moduleVersion.bPresent)
            bOk = pText->AppendAscii('@') && AppendSpan(frame.moduleVersion, pText);
        bOk = bOk && pText->AppendAscii('/');
    }
    if (!bOk) return false;
    if (frame.jiLine == -2) {
        bOk = pText->AppendAscii("Native Method");
    } else if (frame.fileName.bPresent) {
        bOk = AppendSpan(frame.fileName, pText);
        if (bOk && frame.jiLine != -1) bOk = pText->AppendAscii(':') && pText->AppendDecimal(frame.jiLine);
    } else {
        bOk = pText->AppendAscii("Unknown Source");
    }
    return bOk && pText->AppendAscii(")\n");
}

bool AppendAll(const EntryParts& entry, Utf16Text* pText) {
    if (!(pText->AppendAscii('"') && AppendSpan(entry.name, pText) && pText->AppendAscii("\" #") &&
          pText->AppendDecimal(entry.jlId) && pText->AppendAscii(" virtual\n"))) {
        return false;
    }
    if (entry.state.bPresent && !(pText->AppendAscii("   java.lang.Thread.State: ") &&
                                  AppendSpan(entry.state, pText) && pText->AppendAscii('\n'))) {
        return false;
    }
    for (std::size_t i = 0; i < entry.uFrames; ++i) {
        if (!AppendFrame(entry.pFrames[i], pText)) return false;
        if (i == 0 && entry.blockerClass.bPresent &&
            !(pText->AppendAscii("\t- parking to wait for  <0x") && pText->AppendHex(entry.uBlockerHash) &&
              pText->AppendAscii("> (a ") && AppendSpan(entry.blockerClass, pText) &&
              pText->AppendAscii(")\n"))) {
            return false;
        }
    }
    return pText->AppendAscii('\n');
}

}  // namespace

bool AppendEntry(const EntryParts& entry, Utf16Text* pText) {
    const std::size_t uBefore = pText->Length();
    if (AppendAll(entry, pText)) return true;
    pText->Truncate(uBefore);
    return false;
}

}  // namespace corvane::capture
