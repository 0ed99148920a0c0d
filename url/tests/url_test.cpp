// The document URIs the language server keys its map by, and inputs that must not hurt it.
#include <gtest/gtest.h>

#include <string>

#include "vesk/url/url.hpp"

namespace {

using vesk_url::HostKind;
using vesk_url::parse;

struct Normalised {
  const char* input;
  const char* href;
  const char* pathname;
};

// Each input's normalised form; the form itself must read back unchanged.
TEST(UrlTest, DocumentUrisNormalise) {
  const Normalised cases[] = {
      {"file:///home/u/My%20File.vesk", "file:///home/u/My%20File.vesk", "/home/u/My%20File.vesk"},
      {"file:///home/u/My File.vesk", "file:///home/u/My%20File.vesk", "/home/u/My%20File.vesk"},
      {"file:///C:/x.vesk", "file:///C:/x.vesk", "/C:/x.vesk"},
      {"file:///C|/x.vesk", "file:///C:/x.vesk", "/C:/x.vesk"},
      {"file:C:\\proj\\x.vesk", "file:///C:/proj/x.vesk", "/C:/proj/x.vesk"},
      // VS Code's spelling of a drive: the encoded colon is not decoded.
      {"file:///c%3A/x.vesk", "file:///c%3A/x.vesk", "/c%3A/x.vesk"},
      {"FILE:///a/./b/../c.vesk", "file:///a/c.vesk", "/a/c.vesk"},
      {"file:///a/%2e/b/%2E%2e/c.vesk", "file:///a/c.vesk", "/a/c.vesk"},
      {"file:///../../x.vesk", "file:///x.vesk", "/x.vesk"},
      {"file:///C:/../../x.vesk", "file:///C:/x.vesk", "/C:/x.vesk"},
      {"file://localhost/a/b.vesk", "file:///a/b.vesk", "/a/b.vesk"},
      {"file://LOCALHOST/a/b.vesk", "file:///a/b.vesk", "/a/b.vesk"},
      {"file://server/share/x.vesk", "file://server/share/x.vesk", "/share/x.vesk"},
      {"file:///home/u/\xC3\xA9t\xC3\xA9.vesk", "file:///home/u/%C3%A9t%C3%A9.vesk", "/home/u/%C3%A9t%C3%A9.vesk"},
      {"file:///a/b?x=1#frag", "file:///a/b?x=1#frag", "/a/b"},
      {"  file:///a/b\t.vesk\n ", "file:///a/b.vesk", "/a/b.vesk"},
      {"untitled:Untitled-1", "untitled:Untitled-1", "Untitled-1"},
      {"Untitled:Untitled-1", "untitled:Untitled-1", "Untitled-1"},
      {"vscode-notebook-cell:/a/b.vesk#W0s%3D", "vscode-notebook-cell:/a/b.vesk#W0s%3D", "/a/b.vesk"},
      {"vscode-vfs://github/o/r/x.vesk", "vscode-vfs://github/o/r/x.vesk", "/o/r/x.vesk"},
      {"git:/a/b.vesk?%7B%22ref%22%7D", "git:/a/b.vesk?%7B%22ref%22%7D", "/a/b.vesk"},
      {"mem:a b", "mem:a b", "a b"},
      // Ill-formed UTF-8 reads as U+FFFD.
      {"file:///a\xFF"
       "b",
       "file:///a%EF%BF%BDb", "/a%EF%BF%BDb"},
  };
  for (const Normalised& c : cases) {
    std::optional<vesk_url::Url> url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
    EXPECT_EQ(url->pathname(), c.pathname) << c.input;
    std::optional<vesk_url::Url> again = parse(url->href());
    ASSERT_TRUE(again) << c.href;
    EXPECT_EQ(again->href(), c.href);
  }
}

TEST(UrlTest, FileUrlParts) {
  std::optional<vesk_url::Url> url = parse("file:///C:/proj/x.vesk");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "file");
  EXPECT_EQ(url->protocol(), "file:");
  EXPECT_EQ(url->host_kind(), HostKind::empty);
  EXPECT_EQ(url->host(), "");
  EXPECT_FALSE(url->has_opaque_path());
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->origin(), "null");

  std::optional<vesk_url::Url> untitled = parse("untitled:Untitled-1");
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->host_kind(), HostKind::none);
  EXPECT_TRUE(untitled->has_opaque_path());
  EXPECT_FALSE(untitled->query());
  EXPECT_FALSE(untitled->fragment());

  std::optional<vesk_url::Url> web = parse("HTTPS://User:P%40ss@Example.COM:443/a?#");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->href(), "https://User:P%40ss@example.com/a?#");
  EXPECT_EQ(web->hostname(), "example.com");
  EXPECT_EQ(web->port(), "");
  EXPECT_FALSE(web->port_number());
  EXPECT_EQ(web->search(), "");
  EXPECT_EQ(web->query(), std::optional<std::string>(""));
  EXPECT_EQ(web->origin(), "https://example.com");
}

// Two spellings name the same document exactly when their normalised forms are equal.
TEST(UrlTest, SpellingsOfOneDocument) {
  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  const Pair pairs[] = {
      {"FILE:///a/./b/../c.vesk", "file:///a/c.vesk", true},
      {"file:///a//c.vesk", "file:///a/c.vesk", false},
      {"file://localhost/a.vesk", "file:///a.vesk", true},
      {"file:///a%2Fb.vesk", "file:///a/b.vesk", false},
      {"file:///My File.vesk", "file:///My%20File.vesk", true},
      {"file:///my%20file.vesk", "file:///My%20File.vesk", false},
      {"file:///C|/x.vesk", "file:///C:/x.vesk", true},
      {"file:///c%3A/x.vesk", "file:///c:/x.vesk", false},
      {"file:///c:/x.vesk", "file:///C:/x.vesk", false},
      {"file:///a.vesk#top", "file:///a.vesk", false},
      {"untitled:Untitled-1", "UNTITLED:Untitled-1", true},
      {"untitled:Untitled-1", "untitled:untitled-1", false},
  };
  for (const Pair& p : pairs) {
    std::optional<vesk_url::Url> a = parse(p.a);
    std::optional<vesk_url::Url> b = parse(p.b);
    ASSERT_TRUE(a && b) << p.a << " / " << p.b;
    EXPECT_EQ(*a == *b, p.same) << a->href() << " / " << b->href();
  }
}

TEST(UrlTest, RelativeToADocument) {
  std::optional<vesk_url::Url> base = parse("file:///proj/scenes/main.vesk");
  ASSERT_TRUE(base);
  const std::pair<const char*, const char*> cases[] = {
      {"shared.vesk", "file:///proj/scenes/shared.vesk"},
      {"../lib/a.vesk", "file:///proj/lib/a.vesk"},
      {"/etc/x.vesk", "file:///etc/x.vesk"},
      {"?v=2", "file:///proj/scenes/main.vesk?v=2"},
      {"#n", "file:///proj/scenes/main.vesk#n"},
      {"/C:/x.vesk", "file:///C:/x.vesk"},
      {"C:/x.vesk", "c:/x.vesk"},  // a drive without "file:" reads as a scheme
      {"//host/x.vesk", "file://host/x.vesk"},
  };
  for (const auto& [input, href] : cases) {
    std::optional<vesk_url::Url> url = parse(input, &*base);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), href) << input;
  }
  // A base with an opaque path takes only a fragment.
  std::optional<vesk_url::Url> untitled = parse("untitled:Untitled-1");
  ASSERT_TRUE(untitled);
  EXPECT_FALSE(parse("x.vesk", &*untitled));
  ASSERT_TRUE(parse("#a", &*untitled));
  EXPECT_EQ(parse("#a", &*untitled)->href(), "untitled:Untitled-1#a");
}

TEST(UrlTest, Failures) {
  const char* inputs[] = {
      "",
      " \t\n ",
      "Untitled-1",
      "/home/u/x.vesk",
      "\\x.vesk",
      "1file:///a",
      "http://",
      "https://",
      "http:///",
      "http://user@/x",
      "http://:80/",
      "http://a b/",
      "http://a%zz/",
      "http://h:99999/",
      "http://h:12a/",
      "http://1.2.3.4.5/",
      "http://256.0.0.1/",
      "http://[::1/",
      "http://[1:2:3:4:5:6:7:8:9]/",
      "http://\xE2\x80\x8D.example/",  // a lone joiner
      "http://xn--a.\xC3\x9F/",        // invalid Punycode beside Unicode
      "file://[x]/a",
      "file://a b/x",
  };
  for (const char* input : inputs) {
    std::optional<vesk_url::Url> url = parse(input);
    EXPECT_FALSE(url) << "\"" << input << "\" parsed to " << url->href();
  }
}

// Large inputs parse in linear time and without deep recursion; the results must be right too.
TEST(UrlTest, LargeInputs) {
  std::string dots = "file:///a";
  for (int i = 0; i < 100000; ++i) dots += "/../b/./%2e";
  std::optional<vesk_url::Url> url = parse(dots);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "file:///b/");

  std::string deep = "file://";
  for (int i = 0; i < 100000; ++i) deep += "/s";
  url = parse(deep);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname().size(), 2u * 100000);

  std::string spaces = "mem:" + std::string(1 << 20, ' ') + "x";
  url = parse(spaces);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname().size(), (1u << 20) + 1);

  std::string users = "http://";
  for (int i = 0; i < 50000; ++i) users += "u@";
  url = parse(users + "h/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hostname(), "h");

  std::string labels = "http://";
  for (int i = 0; i < 50000; ++i) labels += "a.";
  url = parse(labels + "com/");
  ASSERT_TRUE(url);

  std::string port = "http://h:" + std::string(100000, '0') + "8080/";
  url = parse(port);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->port(), "8080");
  EXPECT_FALSE(parse("http://h:" + std::string(100000, '9') + "/"));

  std::string ipv4 = "http://" + std::string(100000, '0') + "1/";
  url = parse(ipv4);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hostname(), "0.0.0.1");
  EXPECT_FALSE(parse("http://0x" + std::string(100000, 'f') + "/"));

  std::string unicode = "https://";
  for (int i = 0; i < 100000; ++i) unicode += "\xE4\xB8\x80";  // U+4E00
  EXPECT_FALSE(parse(unicode + "/"));                          // beyond ICU's Punycode label limit

  std::string fragment = "file:///a#" + std::string(1 << 20, '`');
  url = parse(fragment);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hash().size(), 3u * (1 << 20) + 1);
}

// Embedded NULs and every single byte are ordinary input.
TEST(UrlTest, AnyBytes) {
  for (int b = 0; b < 256; ++b) {
    std::string text = "file:///a";
    text += static_cast<char>(b);
    text += "b";
    std::optional<vesk_url::Url> url = parse(text);
    if (url) {
      std::optional<vesk_url::Url> again = parse(url->href());
      ASSERT_TRUE(again) << b;
      EXPECT_EQ(again->href(), url->href()) << b;
    }
  }
  std::optional<vesk_url::Url> url = parse(std::string_view("file:///a\0b", 11));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "file:///a%00b");
}

}  // namespace
