/*
 * Feeds HP-GL/2 byte strings to the parser and compares a short transcript of the calls it makes.
 * The recorder stands in for the interpreter: it tells the parser how a mnemonic is read and which
 * byte ends a label, and writes instructions and passed-over bytes to its log. The parse helper
 * makes a fresh recorder and parser, feeds the bytes whole or in pieces, finishes and returns the
 * log, so no state passes from one case to the next.
 */
#include "pclrender/hpgl_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace pclrender {
namespace {

// Each instruction as "NAME v,v[text]" with "+" where more of it follows.
class Recorder : public HpglEvents {
 public:
  std::string log;
  unsigned char terminator = 0x03;

  HpglSyntax syntax(std::array<char, 2> name) const override {
    std::string n{name[0], name[1]};
    if (n == "LB") return HpglSyntax::label;
    if (n == "PE") return HpglSyntax::encoded;
    if (n == "DT") return HpglSyntax::terminator;
    if (n == "SM") return HpglSyntax::symbol;
    if (n == "CO") return HpglSyntax::comment;
    return HpglSyntax::numbers;
  }
  unsigned char label_terminator() const override { return terminator; }
  void instruction(const HpglInstruction& in) override {
    // The terminator has to change during the call, because the parser asks for it while reading a
    // later label: after "DT*,1;" the label "LBa*" ends at the star. DT without a character goes
    // back to 0x03.
    if (in.name == std::array<char, 2>{'D', 'T'}) terminator = in.text.empty() ? 0x03 : in.text[0];
    log += in.name[0];
    log += in.name[1];
    for (std::size_t i = 0; i < in.values.size(); ++i) {
      log += (i == 0 ? " " : ",");
      std::string number = std::to_string(in.values[i]);
      // std::to_string writes six decimals, so 0.5 comes as "0.500000" and 10 as "10.000000". The
      // point stops the trimming, so 10 loses only its decimals and then the point.
      number.erase(number.find_last_not_of('0') + 1);
      if (number.back() == '.') number.pop_back();
      log += number;
    }
    if (!in.text.empty()) log += "[" + std::string(in.text.begin(), in.text.end()) + "]";
    // Set on a label piece that more text follows as well, not only on a label cut off by the
    // job's end.
    if (!in.ended) log += "!";
    log += in.more ? "+" : ";";
  }
  void passed_over(const char* what, std::size_t bytes) override {
    log += std::string("<") + what + " " + std::to_string(bytes) + ">";
  }
};

std::string parse(const std::string& bytes, std::size_t piece = 0) {
  Recorder recorder;
  HpglParser parser(recorder);
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // With empty input the step stays 0, but the loop below never runs.
  if (piece == 0) piece = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    parser.feed({data + i, std::min(piece, bytes.size() - i)});
  }
  parser.finish();
  return recorder.log;
}

TEST(HpglParser, ReadsMnemonicsAndTheirValues) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"semicolons end instructions", "IN;PA10,20;PD;", "IN;PA 10,20;PD;"},
      {"a mnemonic ends the one before", "PU0,0PD5,5", "PU 0,0;PD 5,5;"},
      {"lower case and spaces", "pa 1 2 , 3;", "PA 1,2,3;"},
      {"a sign starts a value", "PR10-20+3", "PR 10,-20,3;"},
      {"decimals", "PW.5;SR1.25,-.5;", "PW 0.5;SR 1.25,-0.5;"},
      {"a value without digits is none", "PA-,5;", "PA 5;"},
      {"a huge value is held at the largest", "PA99999999999999;", "PA 1073741823;"},
      {"line ends and tabs between", "IN;\r\nSP1;\tPA1,1;", "IN;SP 1;PA 1,1;"},
      {"a label to its terminator", "LBHello, world;\x03PU;", "LB[Hello, world;];PU;"},
      {"PE's bytes to the semicolon", "PE<=ab\xc1;PU", "PE[<=ab\xc1];PU;"},
      {"DT's character, then its mode", "DT*,1;LBa*", "DT 1[*];LB[a];"},
      {"DT alone", "DT;", "DT;"},
      {"SM's character", "SM*PD;", "SM[*];PD;"},
      {"a comment passed over", "CO\"PA1,1;\";PD;", "PD;"},
      {"a broken mnemonic", "P1PA1;", "<HP-GL/2 broken mnemonic 2>PA 1;"},
      {"the job's end finishes an instruction", "PA1,2", "PA 1,2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.bytes), c.expected);
    // One byte at a time puts a boundary at every place in the input, so the parser's state must
    // carry over between calls.
    EXPECT_EQ(parse(c.bytes, 1), c.expected);
  }
}

TEST(HpglParser, LongInstructionsComeInBoundedPieces) {
  std::string bytes = "PD";
  // 258 values: a full piece of 256, then the two left over.
  for (std::size_t i = 0; i < HpglParser::kMaxValues + 2; ++i) bytes += "1,";
  std::string log = parse(bytes + ";");
  std::string piece = "PD";
  for (std::size_t i = 0; i < HpglParser::kMaxValues; ++i) piece += (i ? ",1" : " 1");
  EXPECT_EQ(log, piece + "+PD 1,1;");

  std::string label = "LB" + std::string(HpglParser::kMaxText + 1, 'x') + "\x03";
  EXPECT_EQ(parse(label), "LB[" + std::string(HpglParser::kMaxText, 'x') + "]!+LB[x];");
}

TEST(HpglParser, ALabelWithNoTerminatorEndsWithTheJobAndIsNoted) {
  // The note comes ahead of the label's text, and the text is still handed on.
  EXPECT_EQ(parse("LBabc"), "<HP-GL/2 label with no terminator 1>LB[abc]!;");
}

TEST(HpglParser, TheLabelTerminatorIsAskedAtEachByte) {
  Recorder recorder;
  recorder.terminator = '#';
  HpglParser parser(recorder);
  // With '#' as terminator, the 0x03 is ordinary label text.
  std::string bytes = "LBab\x03#PU;";
  parser.feed({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  EXPECT_EQ(recorder.log, "LB[ab\x03];PU;");
}

}  // namespace
}  // namespace pclrender
