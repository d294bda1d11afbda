// The variable store, runs, copies and recompiling.
#include <gtest/gtest.h>

#include <string>

#include "tinctor/script/MvScriptParser.h"

namespace {

TEST(ScriptParser, MalformedAndUnknownNames) {
  CMvScriptParser parser;
  ASSERT_TRUE(parser.DeclareVariable("a", nullptr, 1));
  EXPECT_EQ(parser.GetVariable("a.q", 7), 0.0);  // malformed
  EXPECT_EQ(parser.GetVariable("b", 7), 7.0);    // unknown
  parser.SetVariable("b", 3);                    // creates nothing
  EXPECT_EQ(parser.GetVariable("b", 7), 7.0);
  const struct {
    const char* name;
    const char* message;
  } bad[] = {{"a.b.c", "Too many dots in variable name."},
             {"a.q", "Invalid vector coordinate."},
             {"a.", "Invalid vector coordinate."},
             {"ab.xy", "Invalid vector coordinate."},
             {".x", "Invalid character in variable name."},
             {"", "Invalid character in variable name."},
             {"1a", "Invalid character in variable name."},
             {"a-b", "Invalid character in variable name."},
             {"sqrt", "Variable name collides with an existing function."},
             {"SQRT.y", "Variable name collides with an existing function."}};
  for (const auto& c : bad) {
    char error[256] = "";
    EXPECT_FALSE(parser.DeclareVariable(c.name, error, 1)) << c.name;
    EXPECT_STREQ(error, c.message) << c.name;
  }
}

TEST(ScriptParser, DeclaredComponentsKeepTheirFirstValueAsInitial) {
  CMvScriptParser parser;
  ASSERT_TRUE(parser.DeclareVariable("v.y", nullptr, 2));
  EXPECT_EQ(parser.GetVariable("v.y", -1), 2);
  EXPECT_EQ(parser.GetVariable("v.x", -1), 0);
  EXPECT_EQ(parser.GetVariable("V.W", -1), 0);
  ASSERT_TRUE(parser.DeclareVariable("v.y", nullptr, 5));
  EXPECT_EQ(parser.GetVariable("v.g", -1), 5);
  parser.RestoreDeclaredVariables();
  EXPECT_EQ(parser.GetVariable("v.y", -1), 2);
}

TEST(ScriptParser, VariableHidesConstant) {
  CMvScriptParser parser;
  ASSERT_TRUE(parser.DeclareVariable("pi", nullptr, 3));
  double v = 0;
  ASSERT_TRUE(parser.Evaluate("pi * 2", &v, nullptr));
  EXPECT_EQ(v, 6);
  char error[256];
  EXPECT_FALSE(parser.RegisterFunction("pi", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Function name collides with an existing variable.");
  EXPECT_FALSE(parser.RegisterFunction("TRUE", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Function name collides with an existing constant.");
  EXPECT_FALSE(parser.RegisterFunction("1f", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Function name starts with an invalid character.");
  EXPECT_FALSE(parser.RegisterFunction("", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Function name starts with an invalid character.");
  EXPECT_FALSE(parser.RegisterFunction("a.b.c", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Too many dots in function name.");
  EXPECT_FALSE(parser.RegisterFunction("a-b", nullptr, 0, true, error));
  EXPECT_STREQ(error, "Invalid character in function name.");
}

TEST(ScriptParser, RunMessages) {
  CMvScriptParser parser;
  char error[256] = "";
  EXPECT_FALSE(parser.Run(error));
  EXPECT_STREQ(error, "No script loaded.");
  ASSERT_TRUE(parser.Compile("", nullptr, error));
  EXPECT_TRUE(parser.Run(error));
  ASSERT_TRUE(parser.DeclareVariable("x", nullptr, 1e-13));
  ASSERT_TRUE(parser.Compile("y = log(x);", nullptr, error)) << error;
  EXPECT_FALSE(parser.Run(error));
  EXPECT_STREQ(error, "An error occured while executing script: Non-positive value passed to function log().");
  EXPECT_EQ(parser.GetVariable("y", -1), 0);  // never assigned
  EXPECT_TRUE(parser.Run(nullptr) == false);
}

std::string g_long(300, 'm');
bool LongFailure(double*, char* e) {
  if (e) {
    std::copy_n(g_long.c_str(), 255, e);
    e[255] = 0;
  }
  return false;
}
bool SilentFailure(double*, char*) { return false; }

TEST(ScriptParser, MessagesAreCutTo255Characters) {
  CMvScriptParser parser;
  char error[300];
  ASSERT_TRUE(parser.RegisterFunction("fail", LongFailure, 1, true, error));
  ASSERT_TRUE(parser.RegisterFunction("quiet", SilentFailure, 1, true, error));
  ASSERT_TRUE(parser.Compile("a = fail(1);", nullptr, error)) << error;
  std::fill_n(error, 300, 'z');
  EXPECT_FALSE(parser.Run(error));
  const std::string prefix = "An error occured while executing script: ";
  EXPECT_EQ(std::string(error), prefix + g_long.substr(0, 255 - prefix.size()));
  ASSERT_TRUE(parser.Compile("a = quiet(1);", nullptr, error)) << error;
  EXPECT_FALSE(parser.Run(error));
  EXPECT_EQ(std::string(error), prefix + "Unspecified error.");
  // A folded initialiser's message is composed and cut the same way.
  EXPECT_FALSE(parser.Compile("b = 1 / 0;", nullptr, error));
  EXPECT_STREQ(error, "An error occured while initializing 'b': Division by zero.");
}

TEST(ScriptParser, RecompileDropsScriptVariablesAndKeepsDeclaredOnes) {
  CMvScriptParser parser;
  char error[256] = "";
  ASSERT_TRUE(parser.DeclareVariable("keep", nullptr, 4));
  ASSERT_TRUE(parser.Compile("a = 1; b = 2; c = 3; keep = keep + a;", nullptr, error)) << error;
  ASSERT_TRUE(parser.Run(error));
  EXPECT_EQ(parser.GetVariable("keep", 0), 5);
  EXPECT_TRUE(parser.IsVariableReferenced("keep"));
  ASSERT_TRUE(parser.Compile("d = 1;", nullptr, error)) << error;
  for (const char* gone : {"a", "b", "c"}) EXPECT_EQ(parser.GetVariable(gone, -1), -1) << gone;
  EXPECT_EQ(parser.GetVariable("keep", 0), 5);
  EXPECT_EQ(parser.GetVariable("d", 0), 1);
  // A failed compile unloads too.
  EXPECT_FALSE(parser.Compile("e = 1; f = ;", nullptr, error));
  EXPECT_EQ(parser.GetVariable("d", -1), -1);
  EXPECT_EQ(parser.GetVariable("e", -1), -1);
  EXPECT_EQ(parser.GetVariable("keep", 0), 5);
}

TEST(ScriptParser, ScriptValuesPersistButInitialValuesAreRestored) {
  CMvScriptParser parser;
  char error[256] = "";
  ASSERT_TRUE(parser.DeclareVariable("ext", nullptr, 1));
  ASSERT_TRUE(parser.Compile("base = 10; acc; acc = acc + base; ext = ext + 1;", nullptr, error)) << error;
  ASSERT_TRUE(parser.Run(error));
  ASSERT_TRUE(parser.Run(error));
  EXPECT_EQ(parser.GetVariable("acc", 0), 20);  // assigned values persist
  EXPECT_EQ(parser.GetVariable("ext", 0), 3);   // declared variables are not reset
}

TEST(ScriptParser, HasValue) {
  CMvScriptParser parser;
  char error[256] = "";
  for (const char* name : {"in", "red", "green", "blue", "alpha"})
    ASSERT_TRUE(parser.DeclareVariable(name, error, CMvScriptParser::kNoValue));
  ASSERT_TRUE(parser.Compile("k = 2; red = in * k; if (in > 1) green = 1;", nullptr, error)) << error;
  EXPECT_FALSE(parser.HasValue("in"));
  EXPECT_TRUE(parser.HasValue("k"));  // folded
  EXPECT_FALSE(parser.HasValue("k.y"));
  parser.SetVariable("in", 0.25);
  EXPECT_TRUE(parser.HasValue("in"));
  ASSERT_TRUE(parser.Run(error));
  EXPECT_TRUE(parser.HasValue("red"));
  EXPECT_FALSE(parser.HasValue("green"));
  EXPECT_EQ(parser.GetVariable("green", 0.25), 0);  // declared: reads 0, not the default
  EXPECT_FALSE(parser.HasValue("blue"));
  EXPECT_FALSE(parser.HasValue("nothing"));
  EXPECT_FALSE(parser.HasValue("red.q"));
  ASSERT_TRUE(parser.DeclareVariable("decl", error, 1));
  EXPECT_TRUE(parser.HasValue("decl"));
}

TEST(ScriptParser, CopyRunsWithoutTouchingItsOriginal) {
  CMvScriptParser original;
  char error[256] = "";
  ASSERT_TRUE(original.DeclareVariable("gain", nullptr, 2));
  ASSERT_TRUE(original.Compile(
      "n = 0; i = 0; while (i < 3) { t = i * gain; n = n + t; i = i + 1; } out = n;", nullptr,
      error)) << error;
  CMvScriptParser copy(original);
  copy.SetVariable("gain", 10);
  ASSERT_TRUE(copy.Run(error)) << error;
  EXPECT_EQ(copy.GetVariable("out", 0), 30);
  EXPECT_EQ(original.GetVariable("out", -1), 0);  // untouched
  EXPECT_EQ(original.GetVariable("gain", -1), 2);
  ASSERT_TRUE(original.Run(error));
  EXPECT_EQ(original.GetVariable("out", 0), 6);
  EXPECT_EQ(copy.GetVariable("out", 0), 30);
  // The copy outlives its original.
  auto* heap = new CMvScriptParser(original);
  CMvScriptParser second(*heap);
  delete heap;
  second.SetVariable("gain", 1);
  ASSERT_TRUE(second.Run(error));
  EXPECT_EQ(second.GetVariable("out", 0), 3);
}

}  // namespace
