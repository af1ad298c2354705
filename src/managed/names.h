#pragma once

#include <string>
#include <string_view>

namespace vorn::managed {

// What a database's parts are called on the platform; everything follows
// from the app's name and the database's name.
struct Names {
  std::string deployment;   // "<app>-<database>"
  std::string volume;       // "<deployment>-data"
  std::string passwordKey;  // project secret: the generated password
  std::string urlKey;       // project secret: the whole connection URL

  bool operator==(const Names&) const = default;
};

// App shop and database db give shop-db, shop-db-data, SHOP_DB_PASSWORD and
// SHOP_DB_URL.
Names namesFor(std::string_view app, std::string_view database);

}  // namespace vorn::managed
