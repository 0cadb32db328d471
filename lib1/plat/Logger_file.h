#ifndef LIB1_PLAT_LOGGER_FILE_H
#define LIB1_PLAT_LOGGER_FILE_H

#include "lib1/plat/DString.h"
#include "lib1/plat/FilePtr.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

#include <cstdio>
#include <string>
#include <vector>

namespace plat {

  class StringParameter;

  // A destination that writes whole lines to a stdio stream: one given to
  // it (standard error), or a log file it opens on the first line after a
  // path is set. Writes from every thread are serialised by one mutex that
  // all file destinations share.
  //
  // Start-up order: set the LogDir and LogFile defaults, initStderr and
  // initFile with the application name, enableFileLog(false), then the
  // "Log" default ("*:stderr:10"); after the configuration files and the
  // command line, enableFileLog(true).
  class Logger_file : public Logger {
  public:
    Logger_file(const char* loggerName, const char* programName, FILE* stream);
    ~Logger_file() override;

    // Holds the stream unowned and forgets the path.
    void setFile(FILE* stream);
    // Closes an owned stream when the path changes; the file is opened by
    // the next line written.
    void setPath(const char* path);
    const char* getPath() const { return path.get(); }
    // Creates the directories, moves an existing file aside to
    // "<path>.bak" and makes a fresh private file of this process's own; a
    // device there takes the lines. A link or a folder at the path stays
    // and nothing is written. False when no stream is open; why is then
    // written once to every other destination.
    bool openFile();
    void writeBanner();
    // A line that cannot be written is lost, and why told as for openFile.
    void write(int level, const char* logName, const char* text) override;
    // Reopens the log file when the path no longer names the open file
    // (rotated or removed by someone else).
    void checkReplaced();

    // Written once at the top of every stream.
    static void setBanner(const char* text);
    // Send standard error into every log file opened from now on.
    static void setDupStderr(bool dup);
    // The "stderr" and "file" destinations, made on first use.
    static void initStderr(const char* programName);
    static void initFile(const char* programName);
    // On: the path from LogDir and LogFile, environment variables expanded
    // (a value naming one that is not set is logged and its built-in value
    // used). Off: the log file is closed.
    static void enableFileLog(bool enable);
    // The "file" destination, or null before initFile.
    static Logger_file* fileDestination();
    // The log file's path from a LogDir and a LogFile parameter as file
    // logging uses them: a value that cannot be expanded gives way to its
    // built-in one, and why is added to problems. Throws when the
    // built-in one cannot be expanded either.
    static DString pathFrom(const StringParameter& dir, const StringParameter& file,
                            std::vector<std::string>& problems);
    // Why the "file" destination's last try to open or write the log file
    // at path failed; empty when it did not fail, or its path is another.
    static std::string problemAt(const char* path);

  private:
    void closeStream();
    void tellOthers();

    String path;
    String programName;
    FilePtr file;
    bool bannerWritten;
    bool opening;
    std::string problem;
  };

}

#endif
