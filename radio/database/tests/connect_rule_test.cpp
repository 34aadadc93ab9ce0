// Which data source a DataSource setting names, and the connect string built for it.
#include <gtest/gtest.h>

#include "radio/database/connect_rule.h"

namespace {

using cvd::radio::ChooseDataSource;
using cvd::radio::ConnectString;

TEST(ConnectRule, ChoosesTheDataSourceFromTheSetting) {
  struct Case {
    const char* setting;
    const char* dsn;
    bool withLogin;
  };
  const Case cases[] = {
      {"ZIRez", "ZIRez", false},
      {"jdbc:sqlserver://db1:1433;databaseName=ZIRez", "ZIRez", true},
      {"jdbc:odbc:ZIRez", "ZIRez", false},
      {"sqlserver:x=Other", "x=Other", false},  // "sqlserver" at the start does not count
      {"a=b:c", "c", false},                    // '=' without "sqlserver": the colon rule
      {":ZIRez", ":ZIRez", false},              // a colon at the start does not count
      {"", "", false},
  };
  for (const Case& c : cases) {
    auto choice = ChooseDataSource(c.setting);
    EXPECT_EQ(choice.dsn, c.dsn) << c.setting;
    EXPECT_EQ(choice.withLogin, c.withLogin) << c.setting;
  }
}

TEST(ConnectRule, BuildsConnectStringsThatNoValueCanExtend) {
  EXPECT_EQ(ConnectString("ZIRez", std::nullopt, std::nullopt), "DSN=ZIRez");
  EXPECT_EQ(ConnectString("ZIRez", std::string(""), std::string("x")), "DSN=ZIRez");
  EXPECT_EQ(ConnectString("ZIRez", std::string("radio"), std::string("s3cret")),
            "DSN=ZIRez;UID=radio;PWD=s3cret");
  EXPECT_EQ(ConnectString("ZIRez", std::string("radio"), std::string("a;DSN=other}")),
            "DSN=ZIRez;UID=radio;PWD={a;DSN=other}}}");
}

}  // namespace
