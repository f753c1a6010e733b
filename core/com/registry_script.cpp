/*
 * Parses registrar script text into a RegistryScript tree by recursive descent over a small
 * tokenizer. run reads each root name and its braced block, and keys reads the keys of one block,
 * recursing with a depth count. Tokens come through peek and next, which share one token of
 * lookahead. read makes each token's %NAME% replacements before the grammar sees it. The first
 * failure sets failed_ and records its reason; after that read reports only end of input, so every
 * caller unwinds.
 */
#include "registry_script.h"

#include <cctype>

namespace z7::com {
namespace {

// The root's block is depth 1, so at most 32 nested blocks are accepted before parsing stops,
// which bounds the recursion in keys.
constexpr std::size_t kMaxDepth = 32;

struct Token {
    std::string text;
    // Set for text read between single quotes; a quoted token never matches a keyword or brace, so
    // 'val' or '{' can serve as names.
    bool quoted = false;
};

// ASCII case-insensitive comparison; each byte goes through unsigned char before tolower, so bytes
// above 127 stay valid arguments. For example, hkcr equals HKCR.
bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Parser {
public:
    Parser(std::string_view text, const std::map<std::string, std::string>& replacements,
        std::string& error)
        : text_(text)
        , replacements_(replacements)
        , error_(error)
    {
    }

    std::optional<RegistryScript> run()
    {
        RegistryScript script;
        for (;;) {
            std::optional<Token> token = next();
            // End of input is success unless read stopped on a tokenizer failure, such as
            // unterminated text or an unknown replacement; an empty text gives a script with no
            // roots.
            if (!token)
                return failed_ ? std::nullopt : std::optional(std::move(script));
            ScriptRoot root;
            if (token->quoted || !rootOf(token->text, root.root))
                return fail("unknown root '" + token->text + "'");
            if (!expect("{"))
                return std::nullopt;
            if (!keys(root.keys, 1, false))
                return std::nullopt;
            script.roots.push_back(std::move(root));
        }
    }

private:
    static bool rootOf(std::string_view word, RegistryRoot& root)
    {
        if (sameWord(word, "HKCR") || sameWord(word, "HKEY_CLASSES_ROOT"))
            root = RegistryRoot::ClassesRoot;
        else if (sameWord(word, "HKCU") || sameWord(word, "HKEY_CURRENT_USER"))
            root = RegistryRoot::CurrentUser;
        else if (sameWord(word, "HKLM") || sameWord(word, "HKEY_LOCAL_MACHINE"))
            root = RegistryRoot::LocalMachine;
        else
            return false;
        return true;
    }

    static bool is(const std::optional<Token>& token, std::string_view word)
    {
        return token && !token->quoted && sameWord(token->text, word);
    }

    // Only the first reason is kept. It returns nullopt so optional callers can return it
    // directly, and bool callers write fail(...), false through the comma operator.
    std::nullopt_t fail(const std::string& reason)
    {
        if (!failed_)
            error_ = reason;
        failed_ = true;
        return std::nullopt;
    }

    // The body of a block up to its closing brace; `values`: named values allowed.
    bool keys(std::vector<ScriptKey>& out, std::size_t depth, bool values,
        std::vector<ScriptValue>* valuesOut = nullptr)
    {
        if (depth > kMaxDepth)
            return fail("blocks nested too deeply"), false;
        for (;;) {
            std::optional<Token> token = next();
            if (!token)
                return fail("missing '}'"), false;
            if (is(token, "}"))
                return true;
            // val is a keyword only when unquoted; valuesOut is non-null whenever values is true,
            // since only the nested call passes both.
            if (is(token, "val")) {
                if (!values)
                    return fail("named values belong in a key's block"), false;
                ScriptValue value;
                std::optional<Token> name = next();
                if (!name || !plainName(*name))
                    return fail("a value needs a name"), false;
                value.name = name->text;
                if (!expect("=") || !valueSpec(value))
                    return false;
                // Named values go behind any default value already pushed from the key's = clause,
                // so the default stays first.
                valuesOut->push_back(std::move(value));
                continue;
            }
            ScriptKey key;
            // The removal mark is an optional prefix; a mark followed by the end of input or by }
            // fails below as a missing name.
            if (is(token, "NoRemove") || is(token, "ForceRemove")) {
                key.removal
                    = is(token, "NoRemove") ? KeyRemoval::NoRemove : KeyRemoval::ForceRemove;
                token = next();
            }
            if (!token || !plainName(*token))
                return fail("a key needs a name"), false;
            // One token names one registry level; a path is written as nested blocks instead.
            if (token->text.find('\\') != std::string::npos)
                return fail("key name '" + token->text + "' holds a backslash"), false;
            key.name = token->text;
            // One token of lookahead lets a key stand alone, take = and a default value, take a
            // block, or take both in that order; any other token starts the next key.
            std::optional<Token> after = peek();
            if (is(after, "=")) {
                next();
                ScriptValue value;
                if (!valueSpec(value))
                    return false;
                key.values.push_back(std::move(value));
                after = peek();
            }
            if (is(after, "{")) {
                next();
                if (!keys(key.subkeys, depth + 1, true, &key.values))
                    return false;
            }
            out.push_back(std::move(key));
        }
    }

    // Refuses empty text (a quoted '' or a replacement expanding to nothing) and unquoted
    // structural tokens.
    bool plainName(const Token& token)
    {
        if (token.text.empty())
            return false;
        if (!token.quoted && (token.text == "{" || token.text == "}" || token.text == "="))
            return false;
        return true;
    }

    bool valueSpec(ScriptValue& value)
    {
        std::optional<Token> type = next();
        std::optional<Token> data = next();
        if (!data)
            return fail("a value needs a type and data"), false;
        if (is(type, "s")) {
            value.text = data->text;
            return true;
        }
        if (is(type, "d")) {
            value.isNumber = true;
            return number(data->text, value.number)
                || (fail("bad number '" + data->text + "'"), false);
        }
        return fail("unknown value type"), false;
    }

    // Decimal, or hexadecimal after 0x or 0X, with no sign. The limit is checked after every digit
    // in 64 bits, so 0xFFFFFFFF gives 4294967295 and 4294967296 is refused. A bare 0x has size 2,
    // keeps base 10 and fails on the x.
    static bool number(std::string_view text, std::uint32_t& out)
    {
        unsigned base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        if (text.empty())
            return false;
        std::uint64_t v = 0;
        for (char c : text) {
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                digit
                    = static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
            else
                return false;
            v = v * base + digit;
            if (v > 0xFFFFFFFFu)
                return false;
        }
        out = static_cast<std::uint32_t>(v);
        return true;
    }

    bool expect(std::string_view word)
    {
        std::optional<Token> token = next();
        if (is(token, word))
            return true;
        fail("expected '" + std::string(word) + "'");
        return false;
    }

    // An empty peeked_ means nothing is buffered; a held empty inner optional means end of input
    // was already seen, so no second read happens.
    std::optional<Token> peek()
    {
        if (!peeked_)
            peeked_ = read();
        return *peeked_;
    }

    std::optional<Token> next()
    {
        std::optional<Token> token = peek();
        peeked_.reset();
        return token;
    }

    // The next token, its replacements made; nullopt at the end or after a failure.
    std::optional<Token> read()
    {
        if (failed_)
            return std::nullopt;
        while (at_ < text_.size() && isSpace(text_[at_]))
            ++at_;
        if (at_ >= text_.size())
            return std::nullopt;
        Token token;
        // Two quotes inside quoted text stand for one, so 'it''s' reads as it's. The closing quote
        // ends the token even without white space after it.
        if (text_[at_] == '\'') {
            token.quoted = true;
            ++at_;
            for (;;) {
                if (at_ >= text_.size())
                    return fail("unterminated text");
                const char c = text_[at_++];
                if (c != '\'') {
                    token.text += c;
                    continue;
                }
                if (at_ < text_.size() && text_[at_] == '\'') {
                    token.text += '\'';
                    ++at_;
                    continue;
                }
                break;
            }
        } else {
            // An unquoted token runs to the next white space, so braces and = need spaces around
            // them: a={ is one token.
            while (at_ < text_.size() && !isSpace(text_[at_]))
                token.text += text_[at_++];
        }
        if (!replace(token.text))
            return std::nullopt;
        return token;
    }

    // Each %NAME% pair is replaced by its mapped value, matched exactly, and %% gives one percent
    // sign. With MODULE mapped to C:\s.dll, %MODULE%,1 becomes C:\s.dll,1. The replaced text is
    // not scanned again.
    bool replace(std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out += text[i];
                continue;
            }
            const std::size_t end = text.find('%', i + 1);
            if (end == std::string::npos)
                return fail("unpaired '%'"), false;
            const std::string name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += '%';
            } else {
                const auto found = replacements_.find(name);
                if (found == replacements_.end())
                    return fail("unknown replacement %" + name + "%"), false;
                out += found->second;
            }
            i = end;
        }
        text = std::move(out);
        return true;
    }

    std::string_view text_;
    const std::map<std::string, std::string>& replacements_;
    std::string& error_;
    std::size_t at_ = 0;
    std::optional<std::optional<Token>> peeked_;
    bool failed_ = false;
};

} // namespace

// The parser writes to a local reason, so the caller's string changes only on failure.
std::optional<RegistryScript> parseRegistryScript(std::string_view text,
    const std::map<std::string, std::string>& replacements, std::string* error)
{
    std::string reason;
    Parser parser(text, replacements, reason);
    std::optional<RegistryScript> script = parser.run();
    if (!script && error)
        *error = reason;
    return script;
}

} // namespace z7::com
