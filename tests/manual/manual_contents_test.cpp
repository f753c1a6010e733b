// The compiled user manuals, read back through the system's reader of compiled help files
// (the storage object of itss.dll, which the help viewer reads them with): every page and
// picture of the sources is in the manual unchanged; the contents and the index reach
// every page, their anchors exist, and their names read right in the code page of the
// manual's language; the tool's texts that the pages quote are the tool's texts.
#include "com_ptr.h"
#include "vkey_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace z7;

// The storage interface of itss.dll, declared here as far as it is used: no SDK header
// declares it. Outside the anonymous namespace, so that the compiler does not take the
// missing implementations in this file for none at all.
struct IITStorage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE StgCreateDocfile(const WCHAR*, DWORD, DWORD, IStorage**) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgCreateDocfileOnILockBytes(
        ILockBytes*, DWORD, DWORD, IStorage**)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE StgIsStorageFile(const WCHAR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgIsStorageILockBytes(ILockBytes*) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgOpenStorage(
        const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD, IStorage** out)
        = 0;
};
namespace {

constexpr GUID kClsidITStorage
    = { 0x5d02926a, 0x212e, 0x11d0, { 0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec } };
constexpr GUID kIidITStorage
    = { 0x88cc31de, 0x27ab, 0x11d0, { 0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec } };

const std::wstring kSourceDir = Z7_SOURCE_DIR;

struct Manual {
    const wchar_t* file; // beside the tool
    const wchar_t* folder; // under docs\manual
    std::uint32_t language; // its language identifier and language file
};
void PrintTo(const Manual& manual, std::ostream* out) { *out << vkey::narrow(manual.file); }

const Manual kManuals[] = {
    { L"PLW_Manual_CHS.chm", L"zh-CN", 2052 },
    { L"PLW_Manual_EN.chm", L"en-US", 1033 },
};

std::wstring binFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L'\\'));
}

std::string sourceBytes(const std::wstring& relative)
{
    auto bytes = vkey::readFileBytes(kSourceDir + L"\\" + relative);
    EXPECT_TRUE(bytes) << vkey::narrow(relative);
    return bytes.value_or("");
}

// The names of a source folder's files that end with `suffix`.
std::set<std::string> sourceFiles(const std::wstring& folder, const wchar_t* suffix)
{
    std::set<std::string> names;
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW((kSourceDir + L"\\" + folder + L"\\*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(vkey::narrow(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::wstring decode(const std::string& bytes, UINT codePage)
{
    const int n = MultiByteToWideChar(
        codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

// Every capture of `pattern` in `text`.
std::vector<std::string> captures(const std::string& text, const char* pattern)
{
    std::vector<std::string> out;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        out.push_back((*it)[1].str());
    return out;
}

class CompiledManual {
public:
    explicit CompiledManual(const std::wstring& path)
    {
        com_ptr<IITStorage> reader;
        EXPECT_EQ(CoCreateInstance(kClsidITStorage, nullptr, CLSCTX_INPROC_SERVER, kIidITStorage,
                      reinterpret_cast<void**>(reader.put())),
            S_OK);
        if (reader) {
            EXPECT_EQ(reader->StgOpenStorage(path.c_str(), nullptr,
                          STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root_.put()),
                S_OK)
                << vkey::narrow(path);
        }
    }
    explicit operator bool() const { return static_cast<bool>(root_); }

    // A file of the manual's root folder or of one of its subfolders; nullopt if absent.
    std::optional<std::string> file(const std::wstring& name) const
    {
        com_ptr<IStorage> folder = root_;
        std::wstring rest = name;
        for (auto slash = rest.find(L'/'); folder && slash != std::wstring::npos;
             slash = rest.find(L'/')) {
            com_ptr<IStorage> sub;
            if (FAILED(folder->OpenStorage(rest.substr(0, slash).c_str(), nullptr,
                    STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.put())))
                return std::nullopt;
            folder = sub;
            rest = rest.substr(slash + 1);
        }
        com_ptr<IStream> stream;
        if (!folder
            || FAILED(folder->OpenStream(
                rest.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
            return std::nullopt;
        std::string bytes;
        char buffer[4096];
        ULONG n = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &n)) && n > 0)
            bytes.append(buffer, n);
        return bytes;
    }

    // The names of the root folder's files that end with `suffix`.
    std::set<std::string> rootFiles(const char* suffix) const
    {
        std::set<std::string> names;
        com_ptr<IEnumSTATSTG> walk;
        if (FAILED(root_->EnumElements(0, nullptr, 0, walk.put())))
            return names;
        STATSTG entry {};
        ULONG n = 0;
        while (walk->Next(1, &entry, &n) == S_OK) {
            std::string name = vkey::narrow(entry.pwcsName);
            CoTaskMemFree(entry.pwcsName);
            if (entry.type == STGTY_STREAM && name.size() > std::strlen(suffix)
                && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
                names.insert(name);
        }
        return names;
    }

    // The language identifier recorded in the manual's system file (record 4).
    std::uint32_t language() const
    {
        const std::string system = file(L"#SYSTEM").value_or("");
        for (std::size_t at = 4; at + 4 <= system.size();) {
            const auto code = static_cast<std::uint8_t>(system[at])
                | static_cast<std::uint8_t>(system[at + 1]) << 8;
            const std::size_t length = static_cast<std::uint8_t>(system[at + 2])
                | static_cast<std::uint8_t>(system[at + 3]) << 8;
            if (code == 4 && length >= 4 && at + 8 <= system.size()) {
                std::uint32_t id = 0;
                std::memcpy(&id, system.data() + at + 4, 4);
                return id;
            }
            at += 4 + length;
        }
        return 0;
    }

private:
    com_ptr<IStorage> root_;
};

class ManualContents : public ::testing::TestWithParam<Manual> {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }

    std::wstring folder() const { return std::wstring(L"docs\\manual\\") + GetParam().folder; }
    std::wstring source(const std::string& name) const
    {
        return folder() + L"\\" + vkey::widen(name);
    }
};

} // namespace

TEST_P(ManualContents, EveryPageAndPictureOfTheSourcesIsInTheManualUnchanged)
{
    const CompiledManual manual(binFolder() + L"\\" + GetParam().file);
    ASSERT_TRUE(manual);
    const std::set<std::string> pages = sourceFiles(folder(), L".html");
    ASSERT_FALSE(pages.empty()) << "no pages found in the sources";
    EXPECT_EQ(manual.rootFiles(".html"), pages) << "no page missing, no stale page";

    std::set<std::string> pictures;
    for (const std::string& page : pages) {
        const std::string text = sourceBytes(source(page));
        EXPECT_TRUE(manual.file(vkey::widen(page)) == text) << page << " differs from its source";
        for (const std::string& picture : captures(text, "src=\"images/([^\"]+)\""))
            pictures.insert(picture);
    }
    EXPECT_TRUE(manual.file(L"manual.css") == sourceBytes(folder() + L"\\manual.css"));
    EXPECT_FALSE(pictures.empty()) << "the pages show no screenshot";
    for (const std::string& picture : pictures)
        EXPECT_TRUE(manual.file(L"images/" + vkey::widen(picture))
            == sourceBytes(L"docs\\screenshots\\" + vkey::widen(picture)))
            << picture << " differs from the screenshot";
}

TEST_P(ManualContents, ContentsAndIndexReachEveryPageAndReadInTheLanguagesCodePage)
{
    const CompiledManual manual(binFolder() + L"\\" + GetParam().file);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual.language(), GetParam().language);
    wchar_t codePage[8] = {};
    ASSERT_TRUE(GetLocaleInfoW(GetParam().language, LOCALE_IDEFAULTANSICODEPAGE, codePage, 8));

    const std::set<std::string> pages = sourceFiles(folder(), L".html");
    for (const wchar_t* sitemap : { L"toc.hhc", L"index.hhk" }) {
        SCOPED_TRACE(vkey::narrow(sitemap));
        const std::string compiled = manual.file(sitemap).value_or("");
        // The names as the help viewer reads them: in the ANSI code page of the language.
        EXPECT_EQ(decode(compiled, static_cast<UINT>(_wtoi(codePage))),
            vkey::widen(sourceBytes(source(vkey::narrow(sitemap)))));

        std::set<std::string> reached;
        for (const std::string& target :
            captures(compiled, "<param name=\"Local\" value=\"([^\"]+)\">")) {
            const std::string page = target.substr(0, target.find('#'));
            reached.insert(page);
            ASSERT_TRUE(pages.count(page)) << target;
            if (page != target) {
                const std::string anchor = "<a name=\"" + target.substr(page.size() + 1) + "\">";
                EXPECT_NE(sourceBytes(source(page)).find(anchor), std::string::npos) << target;
            }
        }
        if (std::wstring(sitemap) == L"toc.hhc") {
            EXPECT_EQ(reached, pages) << "the contents lead to every page";
        }
    }
}

// A text the manual quotes from the tool (<span class="ui">...</span>) is a text of the
// language's file or of the language list, a format text of it filled in, or an
// operation's caption with the outcome word after it (with or without a blank), as the
// tool shows them.
TEST_P(ManualContents, QuotedToolTextsAreTheToolsTexts)
{
    const std::string languageFile
        = sourceBytes(L"langs\\src\\" + std::to_wstring(GetParam().language) + L".ini");
    std::vector<std::wstring> texts;
    for (const std::string& lines : { languageFile, sourceBytes(L"langs\\src\\QMXLang_PLW.ini") })
        for (const std::string& value : captures(lines, "(?:^|\n)[^;\n=]+=([^\r\n]+)"))
            texts.push_back(vkey::widen(value));
    ASSERT_FALSE(texts.empty()) << "no language file";
    // The outcome words that the tool puts after an operation's caption.
    std::vector<std::wstring> outcomes;
    for (const std::string& word :
        captures(languageFile, "(?:^|\n)STR_ID_(?:SUCCESS|FAIL)=([^\r\n]+)"))
        outcomes.push_back(vkey::widen(word));
    ASSERT_EQ(outcomes.size(), 2u);

    auto isToolText = [&](const std::wstring& quoted) {
        for (const std::wstring& text : texts) {
            if (quoted == text)
                return true;
            for (const std::wstring& outcome : outcomes)
                if (quoted == text + L" " + outcome || quoted == text + outcome)
                    return true;
            if (text.find(L"%d") == std::wstring::npos && text.find(L"%s") == std::wstring::npos)
                continue;
            std::wstring pattern;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == L'%' && i + 1 < text.size()
                    && (text[i + 1] == L'd' || text[i + 1] == L's')) {
                    pattern += text[i + 1] == L'd' ? L"[0-9]+" : L".+";
                    ++i;
                } else {
                    if (std::wstring(L"\\^$.|?*+()[]{}").find(text[i]) != std::wstring::npos)
                        pattern += L'\\';
                    pattern += text[i];
                }
            }
            if (std::regex_match(quoted, std::wregex(pattern)))
                return true;
        }
        return false;
    };

    int quotes = 0;
    for (const std::string& page : sourceFiles(folder(), L".html"))
        for (std::string quoted :
            captures(sourceBytes(source(page)), "<span class=\"ui\">([^<]*)</span>")) {
            quoted = std::regex_replace(quoted, std::regex("\\s*\n\\s*"), " ");
            ++quotes;
            EXPECT_TRUE(isToolText(vkey::widen(quoted))) << page << ": " << quoted;
        }
    EXPECT_GT(quotes, 0) << "no quoted tool texts found";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ManualContents, ::testing::ValuesIn(kManuals),
    [](const ::testing::TestParamInfo<Manual>& info) {
        return std::string(info.param.language == 2052 ? "Chinese" : "English");
    });
