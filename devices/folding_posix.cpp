#include "devices/folding.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>

namespace {

// ICU's symbols carry its major version ("u_foldCase_72"), which its
// headers add to each name; the stringised name is the one to look up.
#define QUORVOX_TEXT(x) #x
#define QUORVOX_NAME(x) QUORVOX_TEXT(x)

// ICU's functions, looked up at the first fold rather than linked: the
// program maps ICU (its own library and some 30 MB of tables) only where a
// name is matched, not for a render, a listing or a play.
struct Icu {
  decltype(&u_strFromUTF8WithSub) from_utf8 = nullptr;
  decltype(&u_strToUTF8) to_utf8 = nullptr;
  decltype(&unorm2_getNFCInstance) nfc_instance = nullptr;
  decltype(&unorm2_normalize) normalize = nullptr;
  decltype(&u_foldCase) fold = nullptr;
  const UNormalizer2* nfc = nullptr;
};

template <typename F>
bool Find(void* library, const char* name, F& f)
{
  f = reinterpret_cast<F>(::dlsym(library, name));
  return f != nullptr;
}

const Icu* Load()
{
  static const char* const kLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;
  // Never closed: the tables stay in use for the process's life.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  static Icu icu;
  bool found = library && Find(library, QUORVOX_NAME(u_strFromUTF8WithSub), icu.from_utf8) &&
               Find(library, QUORVOX_NAME(u_strToUTF8), icu.to_utf8) &&
               Find(library, QUORVOX_NAME(unorm2_getNFCInstance), icu.nfc_instance) &&
               Find(library, QUORVOX_NAME(unorm2_normalize), icu.normalize) &&
               Find(library, QUORVOX_NAME(u_foldCase), icu.fold);
  if (found) {
    UErrorCode status = U_ZERO_ERROR;
    icu.nfc = icu.nfc_instance(&status);
    found = U_SUCCESS(status) && icu.nfc;
  }
  if (!found) {
    const char* error = library ? nullptr : ::dlerror();
    std::fprintf(stderr, "quorvox: device names compared in the case of ASCII letters only: %s\n",
                 error ? error : (std::string(kLibrary) + " lacks what it should hold").c_str());
    return nullptr;
  }
  return &icu;
}

std::string AsciiFolded(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string Folded(const std::string& name)
{
  static const Icu* const icu = Load();
  if (!icu)
    return AsciiFolded(name);

  UErrorCode status = U_ZERO_ERROR;
  // At most one UTF-16 unit for each byte.
  std::u16string text(name.size(), u'\0');
  int32_t length = 0;
  icu->from_utf8(text.data(), static_cast<int32_t>(text.size()), &length, name.data(),
                 static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status))
    return AsciiFolded(name);
  text.resize(static_cast<std::size_t>(length));

  std::u16string composed(text.size() + 16, u'\0');
  for (;;) {
    status = U_ZERO_ERROR;
    length = icu->normalize(icu->nfc, text.data(), static_cast<int32_t>(text.size()), composed.data(),
                            static_cast<int32_t>(composed.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR)
      break;
    composed.resize(static_cast<std::size_t>(length));
  }
  if (U_FAILURE(status))
    return AsciiFolded(name);
  composed.resize(static_cast<std::size_t>(length));

  // Each code point folded alone (simple folding), never to more than one:
  // u_strFoldCase would fold in full.
  std::u16string folded;
  folded.reserve(composed.size());
  for (int32_t i = 0; i < static_cast<int32_t>(composed.size());) {
    UChar32 c;
    U16_NEXT(composed.data(), i, static_cast<int32_t>(composed.size()), c);
    c = icu->fold(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(c)) {
      folded += static_cast<char16_t>(c);
    } else {
      folded += static_cast<char16_t>(U16_LEAD(c));
      folded += static_cast<char16_t>(U16_TRAIL(c));
    }
  }

  // At most three bytes for each UTF-16 unit.
  std::string out(folded.size() * 3, '\0');
  status = U_ZERO_ERROR;
  icu->to_utf8(out.data(), static_cast<int32_t>(out.size()), &length, folded.data(),
               static_cast<int32_t>(folded.size()), &status);
  if (U_FAILURE(status))
    return AsciiFolded(name);
  out.resize(static_cast<std::size_t>(length));
  return out;
}
