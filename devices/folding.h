// Names as --device compares them in any case: Unicode's simple case
// folding after NFC composition, so "KOPFHÖRER" finds "Kopfhörer" whichever
// way either writes its accents. Simple folding maps each character alone,
// as the window's Qt strings always did: "ß" and "ﬁ" stay as they are
// (full folding would make them "ss" and "fi"), "ẞ" becomes "ß", a final
// "ς" becomes "σ".
#pragma once

#include <string>

// `name` in UTF-8, folded, in UTF-8; a malformed byte sequence becomes
// U+FFFD. On Linux the Unicode tables are ICU's, mapped the first time a
// name is folded and not before, so nothing else ever loads them; without
// ICU only ASCII letters fold (said once on stderr). On Windows, the
// system's own.
std::string Folded(const std::string& name);
