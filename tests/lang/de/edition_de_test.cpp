// German edition: texts carry ISO 8859-1 bytes (never UTF-8), the shorter help
// list, and the German language columns of the lookup tables.
#include <gtest/gtest.h>

#include <cstring>

#include "lang/catalogue.h"
#include "lang/catalogue_entries.h"
#include "lang/edition_texts.h"
#include "lang/codes.h"
#include "stats/tallies.h"

namespace {

// The texts are globals with one value per build, so this test has to be linked with the German
// catalogue. The edition argument only chooses the column of expected texts.
TEST(GermanCatalogue, EveryEntryAndTableRowHasItsExactText) {
  edition_texts::expect_catalogue(edition_texts::edition::de);
  edition_texts::expect_help_lines(expected_help_de,
                                   static_cast<int>(sizeof expected_help_de / sizeof *expected_help_de));
  edition_texts::expect_tables(edition_texts::edition::de);
}

TEST(GermanCatalogue, UmlautsAreSingleLatin1Bytes) {
  EXPECT_STREQ(msg_records, "Eintr\xe4ge");
  EXPECT_STREQ(msg_bad, "ung\xfcltig");
  EXPECT_STREQ(msg_title, "Aufruf-Statistik f\xfcr");
  // The literal is split because a hex escape takes in every hex digit that follows: the 'b' of
  // "berlangen" would become part of it. The same holds before 'f', 'd' and 'c' below, whereas the
  // 'g' in "\xe4ge" ends the escape by itself.
  EXPECT_STREQ(msg_trunc_string, "Warnung: \xdc" "berlangen Text abgeschnitten");
  EXPECT_STREQ(msg_file_open_error, "Fehler: Kann Datei nicht \xf6" "ffnen.");
  EXPECT_STREQ(msg_gzip_error, "Fehler: Komprimierte Protokolldatei besch\xe4" "digt.");
  EXPECT_STREQ(msg_log_line, "Zeile");
  EXPECT_STREQ(msg_stdin_twice, "Fehler: Standardeingabe mehrfach angegeben.");
  EXPECT_STREQ(msg_menu_countries, "L\xe4nder");
  // This message is expected in English in the German edition too, and the next one spells its
  // umlaut as "ae".
  EXPECT_STREQ(msg_restore_error, "Error: Unable to restore run data, keeping it as");
  EXPECT_STREQ(msg_country_usage, "Anfragen aus Laendern im Monat");
  // Eight letters make eight bytes; in UTF-8 the umlaut would take two and the length would be 9.
  EXPECT_EQ(std::strlen(msg_records), 8u);
}

TEST(GermanCatalogue, HelpListHas25LinesWithoutExtensionOption) {
  ASSERT_EQ(msg_help_count, 25);
  EXPECT_STREQ(msg_help_lines[1], "-v        = Version ausgeben");
  EXPECT_STREQ(msg_help_lines[6], "-q        = Statusmeldungen unterdr\xfc" "cken");
  EXPECT_STREQ(msg_help_lines[19], "-I name   = weitere Name f\xfcr den Index setzen");
  EXPECT_STREQ(msg_help_lines[24], "-U anz    = die Top 'anz' URLs darstellen");
  // Only the first two characters are compared, so a -x option is found whatever its argument or
  // description.
  for (int i = 0; i < msg_help_count; ++i)
    EXPECT_NE(std::strncmp(msg_help_lines[i], "-x", 2), 0) << i;
}

TEST(GermanTables, MonthNames) {
  const char* abbrev[] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun",
                          "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  const char* name[] = {"Januar", "Februar", "Maerz",     "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  for (int m = 0; m < 12; ++m) {
    EXPECT_STREQ(month_abbrev[m], abbrev[m]) << m;
    EXPECT_STREQ(month_name[m], name[m]) << m;
  }
}

TEST(GermanTables, ResponseAndCountryTexts) {
  EXPECT_STREQ(response_table[response_index(404)].text, "Code 404 - Seite nicht gefunden!");
  EXPECT_STREQ(response_table[response_index(307)].text,
               "Code 307 - Seite vor\xfc" "bergehend an anderer Stelle");
  EXPECT_STREQ(response_table[response_index(413)].text, "Code 413 - Request-Entity zu gro\xdf");
  EXPECT_STREQ(response_table[response_index(503)].text, "Code 503 - Service nicht verf\xfcgbar");
  EXPECT_STREQ(response_table[0].text, "Unbekannter Antwort-Code");

  struct Row {
    int index;
    const char* name;
  };
  // Row numbers are the same in both editions and only the names differ: row 195 is Solomon
  // Islands in English and Solomonen here.
  const Row rows[] = {
      {0, "Unbekannte Adressen"}, {1, "Firmen (COM)"},   {22, "Oesterreich"},
      {63, "Deutschland"},        {84, "Grossbritannien (alt)"}, {195, "Solomonen"},
      {232, "England"},           {234, "USA"},          {248, "Jugoslawien (Serbien)"},
  };
  for (const Row& r : rows) EXPECT_STREQ(country_table[r.index].text, r.name) << r.index;
  EXPECT_EQ(country_index("server.uni-bonn.de"), 63);
}

// Only ä ö ü Ü ß occur, each as its one ISO 8859-1 byte; a UTF-8 lead byte
// followed by a continuation byte means the source was saved with raw umlauts.
void expect_latin1_only(const char* what, int index, const char* text) {
  // ASSERT needs a function returning void and leaves only this one, so the calling loop goes on
  // to its next text.
  ASSERT_NE(text, nullptr) << what << " " << index;
  // Bytes are read as unsigned so that the comparisons with 0x80 and above work where char is
  // signed.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x80) continue;
    // In UTF-8 all five letters start with 0xC3: ä is C3 A4 and ß is C3 9F. Reading p[1] is fine
    // on the last byte, where it is the terminator.
    EXPECT_FALSE(*p == 0xc3 && p[1] >= 0x80 && p[1] <= 0xbf)
        << what << " " << index << " holds UTF-8: " << text;
    // A UTF-8 pair fails here as well, once for each byte, since neither 0xC3 nor a continuation
    // byte is among the five.
    EXPECT_TRUE(*p == 0xe4 || *p == 0xf6 || *p == 0xfc || *p == 0xdc || *p == 0xdf)
        << what << " " << index << " byte " << static_cast<int>(*p);
  }
}

TEST(GermanCatalogue, NoTextHoldsUtf8OrForeignBytes) {
  // The counter is declared outside the loops because the range-for over the catalogue has no
  // index of its own; the later loops start it again from 0.
  int i = 0;
  for (const catalogue_text& e : all_catalogue_texts) expect_latin1_only(e.name, i++, e.text);
  for (i = 0; i < msg_help_count; ++i) expect_latin1_only("help line", i, msg_help_lines[i]);
  for (i = 0; i < response_count; ++i) expect_latin1_only("response", i, response_texts[i]);
  for (i = 0; i < 12; ++i) expect_latin1_only("month", i, month_name[i]);
  // Country names spell umlauts out: plain ASCII throughout.
  for (i = 0; i < country_count; ++i) {
    // Unlike the texts above, country names do not pass through expect_latin1_only, so the null
    // check is made here before the bytes are read.
    ASSERT_NE(country_names[i], nullptr) << i;
    for (const char* p = country_names[i]; *p; ++p)
      EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << "country " << i;
  }
}

}  // namespace
