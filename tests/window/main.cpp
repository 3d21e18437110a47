// The window's tests need one QApplication for the whole program, made
// before any test runs, and settings that are never the user's own.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  // Also when ctest lists the tests, which it does without their
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string settings = (std::filesystem::temp_directory_path() / "quendra-settings-XXXXXX").string();
  if (mkdtemp(settings.data()) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);

  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::filesystem::remove_all(settings);
  return status;
}
