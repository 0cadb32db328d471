// The program's embedded images and fonts, read from the source tree and
// registered before main, so that widget and toolkit tests draw with the
// real "helv15" and status icons without linking the program's library.
// The toolkit's tests compile this file too.

#include "lib2/qnutil/Resource.h"

#include <fstream>
#include <iterator>
#include <list>
#include <string>

namespace {

  struct Assets {
    Assets() {
      std::string dir = std::string(ZOR_SOURCE_DIR) + "/libs/gaxVwr/embedded/";
      std::ifstream list(dir + "files.txt");
      std::string name;
      while (std::getline(list, name)) {
        if (name.empty()) continue;
        std::ifstream in(dir + name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        names.push_back(name);
        qnutil::registerResource(names.back().c_str(), static_cast<int>(files.back().size()),
                                 files.back().data());
      }
    }
    std::list<std::string> names, files;  // stable addresses for the registry
  } assets;

}
