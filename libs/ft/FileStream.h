#ifndef LIBS_FT_FILESTREAM_H
#define LIBS_FT_FILESTREAM_H

#include "lib1/plat/String.h"
#include "lib1/rdr/CircularInStream.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/FileDescriptor.h"

#include <sys/types.h>

#include <string>

namespace ft {

  class ShareEntry;

  // Writes one downloaded file. Bytes the file cannot take at once wait in a
  // ring, and the limit granted to the peer never passes the ring's room.
  class FileStream : public DownloadManager::Stream {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // Bytes on disk so far.
      virtual void progress(FileStream* stream, uint64_t written) = 0;
      // Writing failed for now; the owner pauses the stream.
      virtual void stalled(FileStream* stream, const char* text) = 0;
      virtual void complete(FileStream* stream) = 0;
      virtual void failed(FileStream* stream, const char* text) = 0;
    };

    // The file is written under its partName beside path, made exclusively,
    // and takes its own name only once complete and never over anything;
    // throws the "open" failure.
    FileStream(const char* path, const ShareEntry& entry, Callback* callback);
    // The file name in an open folder, which the stream takes once made (a
    // throw leaves it with the caller); path only names the file in messages.
    FileStream(int folder, const char* name, const char* path, const ShareEntry& entry,
               Callback* callback);

    // The name a file is received under: its own with ".part" added, cut
    // to fit where it would be too long.
    static std::string partName(const std::string& name);

    uint64_t getByteLimit() override;
    // Throws DiskReserve::Exceeded before bytes that would take the disk
    // below its reserve, which ends the transfer.
    void dataReceived(const uint8_t* data, int length) override;
    // Deletes the stream: a failure at once, removing the file, a complete
    // file after the ring has been written out and the file synced and
    // renamed.
    void close(const char* text) override;
    // Writes the ring out; true when it is empty and the stream stays open.
    bool flush();

    // The permission bits of the entry's mode, never set-id or sticky, less
    // the umask.
    static void setPermissions(const char* path, const ShareEntry& entry);
    static mode_t permissions(const ShareEntry& entry);

    bool paused;

  private:
    ~FileStream() override;
    void create(const ShareEntry& entry);
    size_t writeData(const uint8_t* data, size_t length);
    void finish(const char* text);
    // Gives the complete file its own name; throws when it cannot.
    void commit();

    Callback* callback;
    plat::String path;
    // The folder of the file, owned; its name and the name it is written
    // under.
    int folder;
    std::string name;
    std::string part;
    FileDescriptor descriptor;
    rdr::CircularInStream ring;
    uint64_t accepted;
    bool closePending;
    plat::String pendingText;
  };

}

#endif
