/*
 * Drives pack loading from raw bytes to the merged result: bytes are decoded to UTF-8, list, names
 * and ini texts are parsed, and load_pack joins them for one language. Tests of single steps pass
 * literals straight to the parsers, while those on the PackFolder fixture write files to a
 * temporary folder and read them back through load_pack or pack_faults. The built-in pack, reached
 * by passing no folder, is checked both through load_pack and byte by byte. Further tests cover
 * progress texts and push random bytes through the readers. Languages are passed as an index from
 * 0 to 11.
 */
#include "pack/pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/fmt.h"
#include "base/utf.h"
#include "pack/builtin.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

// A fresh pack folder per test, removed afterwards.
class PackFolder : public ::testing::Test {
 protected:
  // The path depends only on the test seed and the test name, so a later run can get the same one.
  // Whatever an aborted run left there is deleted first, or its files would join the pack under
  // test.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("ach_pack_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error code remove_all reports a failure instead of throwing, so a folder that can't
    // be deleted doesn't fail a test that has already passed.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Writes exact bytes: binary mode keeps CR and LF as given on Windows too. An existing file is
  // replaced, which tests use to change a pack between two loads. An empty dir means the fixture's
  // own folder.
  void put(const std::string& name, std::string_view bytes, const fs::path& dir = {}) {
    fs::path d = dir.empty() ? root_ : dir;
    fs::create_directories(d);
    std::ofstream(d / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path root_;
};

// Puts the low byte of each unit first, so U+0416 becomes 16 04. Surrogates aren't checked for
// pairs, which lets the decoding tests build malformed input with the same helper.
std::string utf16le_with_bom(std::u16string_view s) {
  std::string out = "\xFF\xFE";
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// One text holds all the rules, so a bad line must not stop the lines after it. 4294967295 is the
// largest id that fits in 32 bits and is kept; 4294967296 is dropped rather than wrapping to 0.
// +016 reads as decimal 16, not as octal 14.
TEST(PackList, IdAndHiddenRules) {
  std::vector<std::uint32_t> ids;
  std::set<std::uint32_t> hidden;
  parse_pack_list(
      "\xEF\xBB\xBF\xEF\xBB\xBF# id\thidden\n"
      "7\n"
      "  +7  \n"          // duplicate: skipped
      "8\t0\n9\tYES\n10\tyes\n11\thidden\n12\ttrue\n13\t 1 \textra\n"
      "0\n-3\n+\n-\n4294967296\nx5\n5x\n\t\n   \n"
      " #14\n"            // not a comment: '#' is not the first character, and '#14' is no number
      "#15\n"
      "4294967295\r\r\n"
      "+016\n"
      "\xE2\x80\x83" "17\xC2\xA0\n"  // Unicode spaces around the id are trimmed
      "18",  // last line without LF
      ids, hidden);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 8, 9, 10, 11, 12, 13, 4294967295u, 16, 17, 18}));
  // Id 9 is missing here because YES in capitals doesn't hide, while 13 is present because its
  // flag is trimmed and the third field is ignored.
  EXPECT_EQ(hidden, (std::set<std::uint32_t>{10, 11, 12, 13}));
}

// The first line for an id settles both its place and its flag. With 5 hidden and then 5 visible,
// 5 stays hidden; with a plain 3 and later a hidden 3, 3 stays visible.
TEST(PackList, EdgeCasesOfTheFormat) {
  struct Case {
    const char* text;
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> hidden;
  } cases[] = {
      {"7", {7}, {}},
      {" +7 ", {7}, {}},
      {"7\t0", {7}, {}},
      {"7\tYES", {7}, {}},
      {"7\tyes", {7}, {7}},
      {"7\thidden", {7}, {7}},
      {"5\t1\n5\t0\n3", {5, 3}, {5}},
      {"3\n5\t1\n3\t1", {3, 5}, {5}},
      {"0\n-3\n+\n4294967296\nA", {}, {}},
      {"\xEF\xBB\xBF" "4", {4}, {}},
      {"4\xEF\xBB\xBF", {}, {}},  // a BOM inside a line is no white space
      {"1\r\n2\r\r\n3\r", {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    // Both containers are made anew for each case because parse_pack_list fills them by reference,
    // and ids from one row must not reach the next.
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> hidden;
    parse_pack_list(c.text, ids, hidden);
    EXPECT_EQ(ids, c.ids) << c.text;
    EXPECT_EQ(hidden, c.hidden) << c.text;
  }
}

// A line without a name doesn't claim its id: the first line for 9 is skipped, the second supplies
// the name, and only the third counts as a duplicate. Id 0 is accepted here although
// parse_pack_list refuses it.
TEST(PackNames, FieldsTrimmingAndFirstWins) {
  auto names = parse_pack_names(
      "# id\tname\tdescription\r\n"
      "9\t\tdescription without a name\r\n"
      "9\t  Name nine  \r\n"
      "9\tSecond nine\tignored\r\n"
      "0\tZero\tZero is accepted here\n"
      "3\tThree\t Desc three \tfourth field\n"
      "4\n"
      "x\tBad id\n"
      "5\t\xE3\x80\x80 \n"   // ideographic space only: no name
      "6\tSix\t\n");
  // The size is checked before the lookups because operator[] adds an entry for a missing key. The
  // four ids are 9, 0, 3 and 6.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[9].name, "Name nine");
  EXPECT_EQ(names[9].description, "");
  EXPECT_EQ(names[0].name, "Zero");
  EXPECT_EQ(names[3].name, "Three");
  EXPECT_EQ(names[3].description, "Desc three");
  EXPECT_EQ(names[6].description, "");
  EXPECT_FALSE(names.count(5));
}

// The key must be exactly name in lower case once the spaces around it are trimmed. The line is
// split at its first equals sign, so "name= A = B" gives "A = B".
TEST(PackIni, NameRules) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"name = GTA VI\r\nversion = 2\r\n", "GTA VI"},
      {"\xEF\xBB\xBFname = X\n", "X"},  // a byte-order mark is skipped, as in the other files
      {"Name = X\n", ""},
      {"#name = X\n", ""},
      {"name=\nname = Later\n", ""},  // the first name line wins even when empty
      {"version = 1\nname= A = B \n", "A = B"},
      {"no equals sign\n  name  =  Spaced  \r\r", "Spaced"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_pack_name(c.text), c.name) << c.text;
}

TEST(PackDecode, Utf8AndUtf16Rules) {
  EXPECT_EQ(decode_pack_bytes("plain"), "plain");
  EXPECT_EQ(decode_pack_bytes(""), "");
  EXPECT_FALSE(decode_pack_bytes("bad \xFF byte"));
  EXPECT_FALSE(decode_pack_bytes("\xFE\xFF\x00" "1"));  // UTF-16 big-endian is not valid UTF-8
  // The BOM selects UTF-16 little-endian and is dropped from the result, unlike the UTF-8 one
  // below.
  EXPECT_EQ(decode_pack_bytes(utf16le_with_bom(u"1\tЖ\n")), "1\tЖ\n");
  EXPECT_EQ(decode_pack_bytes(utf16le_with_bom(u"ab") + "x"), "ab");  // odd trailing byte ignored
  EXPECT_EQ(decode_pack_bytes("\xFF\xFE"), "");
  EXPECT_FALSE(decode_pack_bytes(utf16le_with_bom(u"a\xD800z")));   // lone high surrogate
  EXPECT_FALSE(decode_pack_bytes(utf16le_with_bom(u"a\xDC00")));    // lone low surrogate
  // A proper pair is joined into one code point: D83D DE00 is U+1F600, which takes four bytes in
  // UTF-8. Encoding each half by itself would give invalid UTF-8.
  EXPECT_EQ(decode_pack_bytes(utf16le_with_bom(u"\xD83D\xDE00")), "\xF0\x9F\x98\x80");
  // A UTF-8 BOM stays in the text; the parsers of list and names files skip it.
  EXPECT_EQ(decode_pack_bytes("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
}

TEST_F(PackFolder, FindPackFolderWantsAFileNamedListTsv) {
  fs::path beside = root_ / "beside", data = root_ / "data", dir = root_ / "dir";
  fs::create_directories(beside);
  fs::create_directories(dir / "list.tsv");  // a folder of that name does not count
  put("list.tsv", "1\n", data);
  // Candidates are tried in order and the first with a real list file wins. Here beside has no
  // list yet and dir only has a folder of that name, so data is found; once beside gets its own
  // list, it takes over.
  EXPECT_EQ(find_pack_folder({beside, dir, data}), data);
  put("list.tsv", "2\n", beside);
  EXPECT_EQ(find_pack_folder({beside, data}), beside);
  EXPECT_FALSE(find_pack_folder({root_ / "missing", dir}));
  EXPECT_FALSE(find_pack_folder({}));
}

// Windows paths are UTF-16: a folder name outside ASCII must survive the conversions.
TEST_F(PackFolder, NonAsciiFolderName) {
  // path_from_utf8 is needed because on Windows a path built from a narrow string is read in the
  // active code page, not as UTF-8.
  fs::path dir = root_ / path_from_utf8("Пакет 成就");
  put("list.tsv", "3\n", dir);
  put("names.en.tsv", "3\tThree\n", dir);
  ASSERT_EQ(find_pack_folder({dir}), dir);
  Pack p = load_pack(dir, 0);
  EXPECT_EQ(p.ids, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(p.names[3].name, "Three");
  EXPECT_EQ(pack_description(p), path_text(dir) + " (1 achievements)");
}

// Bad content, a missing file, a missing folder and a folder in the file's place all give the same
// empty result, so callers can treat them alike. C3 28 is invalid because C3 must be followed by a
// continuation byte and 28 is not one.
TEST_F(PackFolder, ReadPackTextFailures) {
  put("good.tsv", "ok");
  put("bad.tsv", "\xC3\x28");
  EXPECT_EQ(read_pack_text(root_, "good.tsv"), "ok");
  EXPECT_FALSE(read_pack_text(root_, "bad.tsv"));
  EXPECT_FALSE(read_pack_text(root_, "missing.tsv"));
  EXPECT_FALSE(read_pack_text(root_ / "nowhere", "good.tsv"));
  fs::create_directories(root_ / "folder.tsv");
  EXPECT_FALSE(read_pack_text(root_, "folder.tsv"));
}

// For each id the chosen language is tried first, then English, then Russian, then the rest by
// index. Id 12 is in both the English and Russian files and takes the English text. Id 15 gets a
// name without being in the list, so names are not filtered by ids.
TEST_F(PackFolder, LanguageOrderMergesPerId) {
  put("list.tsv", "12\n13\t1\n14\n99\n");
  put("names.en.tsv", "12\tEn twelve\tEn desc\n13\tEn thirteen\n");
  put("names.de.tsv", "13\tDe dreizehn\tDe\n");
  put("names.ru.tsv", "12\tRu\n14\tRu fourteen\n");
  put("names.tr.tsv", "15\tTr fifteen\n");
  put("names.fr.tsv", "15\tFr fifteen\n");
  put("pack.ini", "name = Mine\n");
  Pack de = load_pack(root_, 3);
  EXPECT_EQ(de.ids, (std::vector<std::uint32_t>{12, 13, 14, 99}));
  EXPECT_EQ(de.hidden, (std::set<std::uint32_t>{13}));
  EXPECT_EQ(de.name, "Mine");
  EXPECT_EQ(de.folder, root_);
  EXPECT_EQ(de.names[12].name, "En twelve");   // German lacks 12: English
  EXPECT_EQ(de.names[13].name, "De dreizehn");
  EXPECT_EQ(de.names[14].name, "Ru fourteen");  // neither German nor English: Russian
  EXPECT_EQ(de.names[15].name, "Fr fifteen");   // then index order: fr before tr
  // An id that no file names has no entry at all, so code that reads names must expect listed ids
  // to be absent from it.
  EXPECT_FALSE(de.names.count(99));
  EXPECT_FALSE(de.names.count(1));  // a user pack takes nothing from the built-in pack
  // With Turkish chosen, id 15 takes the Turkish row that lost to French above, so the order
  // depends on the language asked for.
  Pack tr = load_pack(root_, 9);
  EXPECT_EQ(tr.names[15].name, "Tr fifteen");
  EXPECT_EQ(pack_description(de), path_text(root_) + " (4 achievements)");
}

// Without a readable names.uk.tsv, the built-in fall-back texts for ids 1 to 54 outrank even the
// folder's English file. Id 60 lies past that table, so its English name is used.
TEST_F(PackFolder, UkrainianFallbackOnlyWithoutUkrainianFile) {
  put("list.tsv", "1\n2\n60\n");
  put("names.en.tsv", "1\tFolder one\n60\tFolder sixty\n");
  Pack uk = load_pack(root_, 2);
  EXPECT_EQ(uk.names[1].name, "Пролог");
  EXPECT_EQ(uk.names[1].description, "Пройти завдання «Крупний улов»");
  EXPECT_EQ(uk.names[54].name, "Реєстрація машин");
  EXPECT_EQ(uk.names[60].name, "Folder sixty");
  EXPECT_EQ(load_pack(root_, 0).names[1].name, "Folder one");

  put("names.uk.tsv", "2\tТека два\n");
  // Once the folder has its own Ukrainian file the table drops out completely: id 1, missing from
  // that file, now falls to English and not to the table.
  Pack own = load_pack(root_, 2);
  EXPECT_EQ(own.names[1].name, "Folder one");
  EXPECT_EQ(own.names[2].name, "Тека два");
  // A Ukrainian file that cannot be decoded counts as missing.
  put("names.uk.tsv", "2\t\xFF\n");
  EXPECT_EQ(load_pack(root_, 2).names[1].name, "Пролог");
}

TEST_F(PackFolder, EncodingsBomsAndLineEnds) {
  // The helper already writes one BOM and the text adds a second. Decoding removes the first; the
  // other survives as a UTF-8 BOM at the start of the text, and the list parser has to skip it for
  // id 5 to be read.
  put("list.tsv", utf16le_with_bom(u"\xFEFF" u"5\r\n6\thidden\r\n"));
  put("names.en.tsv", utf16le_with_bom(u"5\tFünf\tUTF-16\r\n"));
  put("names.ru.tsv", "\xEF\xBB\xBF" "6\tШесть\r\n");
  put("names.de.tsv", "\xFE\xFF\x00" "5");  // big-endian: missing
  // Each file's encoding is judged separately, so one pack may mix them. German is asked for, but
  // its file can't be decoded, so id 5 comes from the UTF-16 English file and id 6 from the UTF-8
  // Russian one.
  Pack p = load_pack(root_, 3);
  EXPECT_EQ(p.ids, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(p.hidden, (std::set<std::uint32_t>{6}));
  EXPECT_EQ(p.names[5].name, "Fünf");
  EXPECT_EQ(p.names[5].description, "UTF-16");
  EXPECT_EQ(p.names[6].name, "Шесть");
  EXPECT_EQ(p.name, "");
}

// A folder, once chosen, stays the source even when its list has no usable id or can't be decoded.
// The description still shows the folder's path, with a count of 0.
TEST_F(PackFolder, EmptyOrBrokenListGivesEmptyPackNotBuiltIn) {
  put("list.tsv", "# nothing\n0\n");
  Pack p = load_pack(root_, 0);
  EXPECT_TRUE(p.ids.empty());
  EXPECT_EQ(pack_description(p), path_text(root_) + " (0 achievements)");
  put("list.tsv", "\x80\x80");
  EXPECT_TRUE(load_pack(root_, 0).ids.empty());
  // Ids above 4096 are listed and named like any other.
  put("list.tsv", "5000\n");
  put("names.en.tsv", "5000\tBig\n");
  Pack big = load_pack(root_, 0);
  EXPECT_EQ(big.ids, (std::vector<std::uint32_t>{5000}));
  EXPECT_EQ(big.names[5000].name, "Big");
}

// A modder's usual slips, each named in the log with the file, the first lines and why; nothing
// for a pack that reads cleanly or for the built-in pack.
TEST_F(PackFolder, FaultsNameTheFileTheFirstLinesAndWhy) {
  // The first half sets the baseline: comments, blank lines and a BOM are no faults, so the pack
  // must give an empty report before the files are spoiled.
  EXPECT_TRUE(pack_faults(std::nullopt).empty());
  put("list.tsv", "# id\thidden\n1\n2\tyes\n\n");
  put("names.en.tsv", "1\tOne\tFirst\n2\tTwo\n");
  put("pack.ini", "\xEF\xBB\xBFname = Mine\n");
  EXPECT_EQ(pack_faults(root_), std::vector<std::string>{});
  EXPECT_EQ(load_pack(root_, 0).name, "Mine");

  // Spaces instead of TABs, and the other reasons a line is skipped; only the first three lines
  // are named, whatever the file's length.
  std::string list = "# spaces, not TABs\n1 yes\n2    hidden\n0\nabc\n";
  // Adds the lines "3 1" to "502 1", all with a space where the TAB belongs. With the 4 lines
  // before them and the 3 after, 507 lines count, the comment being left out. Only the first plain
  // 7 can be read, which leaves 506 faults: three named and 503 more.
  for (int i = 0; i < 500; ++i) list += format("{} 1\n", i + 3);
  list += "7\n7\n99999999999\n";
  put("list.tsv", list);
  put("names.fr.tsv", "7    Sept    La description\n7\t\tdesc\n7\tSept\n7\tEncore\n");
  put("names.de.tsv", "\x80\x81");
  put("pack.ini", "Name = Mine\n");
  const std::vector<std::string> lines = pack_faults(root_);
  const std::vector<std::string> expected = {
      "pack file list.tsv: 506 of 507 lines could not be read: line 2: the id \"1 yes\" is not a number: the "
      "fields are separated by a TAB, not by spaces; line 3: the id \"2    hidden\" is not a number: the fields "
      "are separated by a TAB, not by spaces; line 4: id 0 is no achievement: ids start at 1; and 503 more",
      "pack file names.de.tsv is skipped: it could not be read as UTF-8, or as UTF-16 with its byte-order mark",
      "pack file names.fr.tsv: 3 of 4 lines could not be read: line 1: the id \"7    Sept    La descript...\" "
      "is not a number: the fields are separated by a TAB, not by spaces; line 2: no name after the id 7 and its "
      "TAB; line 4: id 7 is named already",
      "pack file pack.ini has no line name = <the pack's name>",
  };
  // Whole vectors are compared, so the order of the files and the absence of further messages are
  // checked along with the wording.
  EXPECT_EQ(lines, expected);

  // The reasons of the lines past the third, and a quoted field cut short and cleaned.
  PackLineFaults f;
  std::vector<std::uint32_t> ids;
  std::set<std::uint32_t> hidden;
  parse_pack_list("abc\n7\n7\n99999999999\n\x01\x02xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", ids, hidden, &f);
  // count is the number of faulty lines and read the number of lines looked at, faulty ones
  // included: of five lines only the first 7 is good. first keeps just three faults, each with its
  // line number.
  ASSERT_EQ(f.count, 4u);
  EXPECT_EQ(f.read, 5u);
  // The hint about TABs is missing because this id contains no space; the hint appears above where
  // spaces stand inside the field.
  EXPECT_EQ(f.first[0], (std::pair<std::size_t, std::string>{1, "the id \"abc\" is not a number"}));
  EXPECT_EQ(f.first[1], (std::pair<std::size_t, std::string>{3, "id 7 is listed already"}));
  EXPECT_EQ(f.first[2], (std::pair<std::size_t, std::string>{4, "the id \"99999999999\" is above 4294967295"}));
  PackLineFaults g;
  parse_pack_list("\x01\x02xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", ids, hidden, &g);
  // Control bytes are shown as question marks and count toward the 24 characters that are quoted
  // before the dots.
  EXPECT_EQ(g.first.at(0).second, "the id \"??xxxxxxxxxxxxxxxxxxxxxx...\" is not a number");
}

TEST(BuiltinPack, LoadsFiftyFourEntriesInEveryLanguage) {
  for (std::uint8_t lang = 0; lang < 12; ++lang) {
    Pack p = load_pack(std::nullopt, lang);
    // The index is cast to int for the message because a uint8_t would be printed as a character.
    ASSERT_EQ(p.ids.size(), 54u) << int(lang);
    EXPECT_TRUE(p.hidden.empty());
    EXPECT_EQ(p.name, "GTA VI");
    EXPECT_FALSE(p.folder);
    ASSERT_EQ(p.names.size(), 54u);
    for (std::uint32_t id = 1; id <= 54; ++id) {
      EXPECT_EQ(p.ids[id - 1], id);
      EXPECT_FALSE(p.names[id].name.empty()) << int(lang) << " " << id;
      EXPECT_FALSE(p.names[id].description.empty()) << int(lang) << " " << id;
    }
    EXPECT_EQ(pack_description(p), "built in (54 achievements)");
  }
  Pack en = load_pack(std::nullopt, 0);
  EXPECT_EQ(en.names[1].name, "Just Like Paradise");
  EXPECT_EQ(en.names[1].description, "Complete Gone Fishing.");
  EXPECT_EQ(en.names[51].description, "Launder $250,000 in marked bills through contacts.");
  // The built-in pack has its own Ukrainian file, so the older texts are not used.
  EXPECT_NE(load_pack(std::nullopt, 2).names[1].name, "Пролог");
}

// Each language's file must carry its own text: a row copied from English would show English.
TEST(BuiltinPack, EveryLanguageFileIsCompleteAndTranslated) {
  // The position in this array is the language index used by load_pack: 0 is English, 2 Ukrainian,
  // 3 German and 9 Turkish.
  const char* codes[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pl", "pt-BR", "tr", "zh-CN", "zh-TW"};
  auto en = parse_pack_names(*decode_pack_bytes(*builtin_file("names.en.tsv")));
  for (const char* code : codes) {
    auto bytes = builtin_file(std::string("names.") + code + ".tsv");
    ASSERT_TRUE(bytes) << code;
    ASSERT_TRUE(decode_pack_bytes(*bytes)) << code;
    EXPECT_NE(bytes->substr(0, 3), "\xEF\xBB\xBF") << code;
    EXPECT_EQ(bytes->back(), '\n') << code;
    EXPECT_EQ(bytes->substr(0, bytes->find('\n') + 1).find("# id\tname\tdescription"), 0u) << code;
    auto names = parse_pack_names(*decode_pack_bytes(*bytes));
    ASSERT_EQ(names.size(), 54u) << code;
    if (std::string_view(code) == "en") continue;
    int same = 0;
    // Adds 1 for each description equal to the English one. Names are not compared, so a title
    // left as it is in English passes.
    for (auto& [id, e] : names) same += e.description == en[id].description;
    EXPECT_EQ(same, 0) << code;
  }
  // Runs parallel to codes, so a new language needs an entry in both. This only looks for some
  // CRLF in the file; NamesFilesHaveTheirFixedForm checks each line.
  bool crlf[] = {true, true, false, true, true, false, false, false, false, false, true, false};
  for (int i = 0; i < 12; ++i) {
    auto bytes = *builtin_file(std::string("names.") + codes[i] + ".tsv");
    EXPECT_EQ(bytes.find("\r\n") != std::string_view::npos, crlf[i]) << codes[i];
  }
}

TEST(BuiltinPack, FileLookupIsExactAndListAndIniHaveTheirForm) {
  EXPECT_FALSE(builtin_file("names.EN.tsv"));
  EXPECT_FALSE(builtin_file("names.en.TSV"));
  EXPECT_FALSE(builtin_file("names.xx.tsv"));
  EXPECT_FALSE(builtin_file(""));
  ASSERT_TRUE(builtin_file("names.pt-BR.tsv"));
  EXPECT_NE(builtin_file("names.pt-BR.tsv")->find("Paraíso perdido"), std::string_view::npos);
  EXPECT_EQ(*builtin_file("pack.ini"), "name = GTA VI\r\nversion = 2\r\n");
  auto list = *builtin_file("list.tsv");
  // 328 is the 13-byte header, nine 5-byte rows for ids 1 to 9 and forty-five 6-byte rows for ids
  // 10 to 54: 13 + 45 + 270.
  EXPECT_EQ(list.size(), 328u);
  EXPECT_EQ(list.substr(0, 18), "# id\thidden\r\n1\t0\r\n");
  EXPECT_EQ(list.substr(list.size() - 6), "54\t0\r\n");
}

TEST(BuiltinPack, UkFallbackTableRows) {
  // The table has no id column: the row for an id is at index id - 1, so reordering rows would
  // attach texts to the wrong achievements.
  const UkFallbackRow& first = UK_FALLBACK_TABLE[0];
  EXPECT_EQ(first.ru_name, "Пролог");
  EXPECT_EQ(first.ru_description, "Пройти задание «Крупный улов»");
  EXPECT_EQ(first.en_name, "Prologue");
  EXPECT_EQ(first.en_description, "Complete Gone Fishing");
  EXPECT_EQ(first.uk_name, "Пролог");
  EXPECT_EQ(first.uk_description, "Пройти завдання «Крупний улов»");
  EXPECT_EQ(UK_FALLBACK_TABLE[53].uk_name, "Реєстрація машин");
  EXPECT_EQ(UK_FALLBACK_TABLE[53].uk_description, "Зареєструвати 10 машин через застосунок Scooter Bros");
  for (const auto& row : UK_FALLBACK_TABLE) {
    for (std::string_view t : {row.ru_name, row.ru_description, row.en_name, row.en_description,
                               row.uk_name, row.uk_description}) {
      EXPECT_FALSE(t.empty());
    }
  }
}

TEST(BuiltinPack, IconsArePngsOfTheFixedForm) {
  EXPECT_FALSE(builtin_icon(0));
  EXPECT_FALSE(builtin_icon(55));
  EXPECT_FALSE(builtin_icon(0xFFFFFFFFu));
  for (std::uint32_t id = 1; id <= 54; ++id) {
    auto png = builtin_icon(id);
    ASSERT_TRUE(png) << id;
    // The signature and the complete header chunk take 33 bytes. This must stop the test on
    // failure, since the fixed offsets up to 28 are read below.
    ASSERT_GT(png->size(), 33u);
    EXPECT_LT(png->size(), 65536u) << id;
    const std::uint8_t* b = png->data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "\x89PNG\r\n\x1A\n");
    // PNG stores numbers with the high byte first. The top byte is widened to unsigned before the
    // shift because a value of 0x80 or more moved up 24 bits doesn't fit a signed int.
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    };
    EXPECT_EQ(be32(16), 128u);   // width
    EXPECT_EQ(be32(20), 128u);   // height
    EXPECT_EQ(b[24], 8);         // bits per channel
    EXPECT_EQ(b[25], 6);         // RGBA
    EXPECT_EQ(b[28], 0);         // not interlaced
    // The length is passed because PNG data contains zero bytes, at which a plain C string would
    // end. The search finds the chunk names anywhere in the data without walking the chunks.
    std::string all(reinterpret_cast<const char*>(b), png->size());
    for (const char* chunk : {"gAMA", "pHYs", "sRGB", "IDAT", "IEND"}) {
      EXPECT_NE(all.find(chunk), std::string::npos) << id << " " << chunk;
    }
  }
  EXPECT_NE(builtin_icon(1)->data(), builtin_icon(2)->data());
}

// The count is target x percent / 100: 250000 x 37 / 100 is 92500. A percent above 100 is capped,
// so 255 gives 3 of 3 instead of 7. Grouping starts at five digits, hence $1000 beside $100,000,
// with a comma in English and a space in the other languages tried here.
TEST(GoalText, CountsAndSeparators) {
  struct Case {
    std::uint32_t id, percent;
    std::uint8_t lang;
    const char* want;
  } cases[] = {
      {14, 50, 0, "125 / 250"},
      {51, 37, 0, "$92,500 / $250,000"},
      {51, 37, 3, "$92 500 / $250 000"},
      {52, 1, 0, "$1000 / $100,000"},
      {29, 100, 0, "3 / 3"},
      {29, 255, 5, "3 / 3"},
      {29, 99, 0, "2 / 3"},
      {54, 0, 10, "0 / 10"},
      {52, 100, 11, "$100 000 / $100 000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(achievement_goal_text(c.id, c.percent, c.lang), c.want) << c.id << " " << c.percent;
  }
  for (std::uint32_t id : {0u, 1u, 13u, 55u, 5000u}) EXPECT_FALSE(achievement_goal_text(id, 50, 0));
  EXPECT_EQ(achievement_goal(39)->target, 5u);
  EXPECT_TRUE(achievement_goal(52)->money);
}

// The built-in files byte for byte in their fixed form: header, 54 rows in id order, the line
// end of each file on every line, and the English rows whose wording is fixed.
TEST(BuiltinPack, NamesFilesHaveTheirFixedForm) {
  struct File {
    const char* code;
    bool crlf;
  } files[] = {{"en", true},  {"ru", true},  {"uk", false}, {"de", true},     {"fr", true},     {"es", false},
               {"it", false}, {"pl", false}, {"pt-BR", false}, {"tr", false}, {"zh-CN", true}, {"zh-TW", false}};
  for (const File& f : files) {
    SCOPED_TRACE(f.code);
    std::string_view bytes = *builtin_file(std::string("names.") + f.code + ".tsv");
    ASSERT_TRUE(utf8_valid(bytes));
    const std::string_view eol = f.crlf ? "\r\n" : "\n";
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < bytes.size();) {
      std::size_t lf = bytes.find('\n', pos);
      ASSERT_NE(lf, std::string_view::npos) << "the last line ends with a line end";
      std::string_view line = bytes.substr(pos, lf + 1 - pos);
      // A line shorter than the line end, such as a bare LF in a CRLF file, would make the
      // subtraction wrap and substr throw. Capping the length compares the whole line instead and
      // gives an ordinary failure.
      ASSERT_EQ(line.substr(line.size() - std::min(line.size(), eol.size())), eol) << line;
      line.remove_suffix(eol.size());
      // In an LF file a CRLF line passes the check above, as it also ends in LF; the CR left over
      // is caught here.
      ASSERT_EQ(line.find('\r'), std::string_view::npos) << line;
      lines.push_back(line);
      pos = lf + 1;
    }
    // The header takes index 0, so the row for an id is simply lines[id] in the loop below.
    ASSERT_EQ(lines.size(), 55u);
    EXPECT_EQ(lines[0], "# id\tname\tdescription");
    for (std::uint32_t id = 1; id <= 54; ++id) {
      std::string_view row = lines[id];
      std::string prefix = std::to_string(id) + "\t";
      ASSERT_EQ(row.substr(0, prefix.size()), prefix) << row;
      row.remove_prefix(prefix.size());
      std::size_t tab = row.find('\t');
      ASSERT_NE(tab, std::string_view::npos) << row;
      std::string_view name = row.substr(0, tab), description = row.substr(tab + 1);
      EXPECT_EQ(description.find('\t'), std::string_view::npos) << row;
      EXPECT_FALSE(name.empty()) << id;
      EXPECT_FALSE(description.empty()) << id;
      // The stored text must equal its trimmed form, so the trimming done by the parser changes
      // nothing in the built-in files.
      EXPECT_EQ(trim_unicode_space(name), name) << id;
      EXPECT_EQ(trim_unicode_space(description), description) << id;
    }
  }
  const char* english_rows[] = {
      "1\tJust Like Paradise\tComplete Gone Fishing.\r\n",
      "2\tParadise Lost\tComplete chapter 1.\r\n",
      "13\tA Long Road\tReach 100% completion.\r\n",
      "14\tCunning Stunts\tLand 250 stunts.\r\n",
      "51\tDime on the Dollar\tLaunder $250,000 in marked bills through contacts.\r\n",
      "54\tOn the Spot\tRegister 10 vehicles in the Scooter Bros app.\r\n",
  };
  std::string en(*builtin_file("names.en.tsv"));
  // The leading line feed ties the match to the start of a line, so the row for id 1 can't be
  // found inside one for 51. It works for the first row too, because the header comes before it.
  for (const char* row : english_rows) EXPECT_NE(en.find(std::string("\n") + row), std::string::npos) << row;

  std::string list = "# id\thidden\r\n";
  for (int id = 1; id <= 54; ++id) list += std::to_string(id) + "\t0\r\n";
  EXPECT_EQ(*builtin_file("list.tsv"), list);

  // The fall-back table is an older wording, not a copy of the built-in Ukrainian file.
  auto uk = parse_pack_names(*builtin_file("names.uk.tsv"));
  for (std::uint32_t id = 1; id <= 54; ++id) {
    const UkFallbackRow& row = UK_FALLBACK_TABLE[id - 1];
    // Fails only if name and description both match; a row may share one of them with the built-in
    // file.
    EXPECT_FALSE(row.uk_name == uk[id].name && row.uk_description == uk[id].description) << id;
  }
}

TEST(GoalText, EveryGoalOfTheTable) {
  struct Goal {
    std::uint32_t id, target;
    bool money;
  } goals[] = {{14, 250, false}, {16, 42, false},  {18, 20, false},  {24, 8, false},       {27, 18, false},
               {29, 3, false},   {30, 100, false}, {31, 50, false},  {34, 100, false},     {39, 5, false},
               {51, 250000, true}, {52, 100000, true}, {54, 10, false}};
  std::size_t found = 0;
  // Counting over ids 0 to 60 catches a goal given to an id outside the table, which the loop
  // below would not notice.
  for (std::uint32_t id = 0; id <= 60; ++id) found += achievement_goal(id).has_value();
  EXPECT_EQ(found, std::size(goals));
  for (const Goal& g : goals) {
    SCOPED_TRACE(g.id);
    ASSERT_TRUE(achievement_goal(g.id));
    EXPECT_EQ(achievement_goal(g.id)->target, g.target);
    EXPECT_EQ(achievement_goal(g.id)->money, g.money);
    std::string target = std::to_string(g.target);
    // The text is asked for in Russian, which groups with a space. Only the two money targets
    // reach five digits, so to_string is right for the others.
    if (g.money) target = g.target == 250000 ? "$250 000" : "$100 000";
    EXPECT_EQ(achievement_goal_text(g.id, 100, 1), target + " / " + target);
  }
  // Integer arithmetic, truncating: 42 x 99 / 100 is 41.58.
  EXPECT_EQ(achievement_goal_text(16, 99, 0), "41 / 42");
  EXPECT_EQ(achievement_goal_text(51, 4, 0), "$10,000 / $250,000");
  EXPECT_EQ(achievement_goal_text(51, 3, 0), "$7500 / $250,000");
}

// Random and mutated bytes through every reader: nothing may crash or trip the sanitizers, and
// whatever comes out keeps the invariants.
TEST(PackReaders, SurviveRandomBytes) {
  // A fixed seed repeats the same inputs on each run of a build, so a failing round can be
  // reproduced.
  std::mt19937 rng(1234);
  std::string seed = std::string(*builtin_file("names.ru.tsv")) + utf16le_with_bom(u"1\t\xD800\n");
  const char alphabet[] = "0123456789+-#\t\r\n =\xEF\xBB\xBF\xFF\xFE\xC3\xA9hiddenyes";
  // Rounds rotate through three kinds of input: a slice of real text with up to eight bytes
  // overwritten, arbitrary bytes, and characters that matter to the formats, which get deeper into
  // the parsers than pure noise.
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    if (round % 3 == 0) {
      bytes = seed.substr(rng() % seed.size(), rng() % 400);
      for (int k = 0; k < 8; ++k) {
        if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      }
    } else {
      std::size_t n = rng() % 300;
      for (std::size_t i = 0; i < n; ++i) {
        // sizeof counts the terminating zero of the literal, so one is subtracted to keep it out
        // of the choice.
        bytes.push_back(round % 3 == 1 ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)]);
      }
    }
    // The BOM sends these rounds down the UTF-16 path. As 5 and 3 share no factor, all three kinds
    // of input get it in turn.
    if (round % 5 == 0) bytes.insert(0, "\xFF\xFE");
    // Input that fails to decode is handed to the parsers raw, so they must also cope with invalid
    // UTF-8.
    std::string text = decode_pack_bytes(bytes).value_or(bytes);
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> hidden;
    parse_pack_list(text, ids, hidden);
    std::set<std::uint32_t> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    EXPECT_FALSE(unique.count(0));
    // Hidden ids must be a subset of the listed ones, so a flag on a rejected line must leave no
    // trace.
    for (std::uint32_t h : hidden) EXPECT_TRUE(unique.count(h));
    for (auto& [id, e] : parse_pack_names(text)) EXPECT_FALSE(e.name.empty());
    // The result is ignored: any text is a valid name here, and only a crash or a sanitizer report
    // would count.
    parse_pack_name(text);
  }
}

}  // namespace
}  // namespace ach
