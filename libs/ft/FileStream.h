#ifndef LIBS_FT_FILESTREAM_H
#define LIBS_FT_FILESTREAM_H

#include "lib1/plat/String.h"
#include "lib1/rdr/CircularInStream.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/FileDescriptor.h"

#include <sys/types.h>

#include <functional>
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

    // Names in the file's folder its temporary name, or a numbered name it
    // takes instead of its own, must not take.
    using NameFilter = std::function<bool(const std::string&)>;

    // The file is written under a partName of its own beside path, made
    // exclusively, never the file's own name nor one the filter names. It
    // takes its own name once complete and never over anything: when that
    // name was taken meanwhile, the first free numberedName the filter
    // does not name; with none, it stays under its temporary name. Throws
    // the "open" failure.
    FileStream(const char* path, const ShareEntry& entry, Callback* callback);
    // The file name in an open folder, which the stream takes once made (a
    // throw leaves it with the caller); path only names the file in messages.
    FileStream(int folder, const char* name, const char* path, const ShareEntry& entry,
               Callback* callback, NameFilter reserved = nullptr);

    // A name a file may be received under: its own with ".part" added, and
    // before it the number when not 0, cut to fit where it would be too
    // long. Numbers go up to maxTries.
    static std::string partName(const std::string& name, int number = 0);
    // "name (number).ext" for a path's last name: the number goes before
    // its last extension, and the name is cut where a character starts so
    // that it fits the name limit.
    static std::string numberedName(const std::string& path, int number);
    static constexpr int maxTries = 1000;

    uint64_t getByteLimit() override;
    // Throws DiskReserve::Exceeded, which ends the transfer, when the rest
    // of the file would take the disk below its reserve, or when the disk
    // or the user's quota had no room for the bytes.
    void dataReceived(const uint8_t* data, int length) override;
    // Deletes the stream: a failure at once, removing the file, a complete
    // file after the ring has been written out and the file synced and
    // renamed.
    void close(const char* text) override;
    // Writes the ring out; true when it is empty and the stream stays open.
    bool flush();
    // Why the disk took no more bytes; null while it does. The transfer of
    // such a stream must be ended with this text.
    const char* refusal() const { return refused.get(); }
    // The file's own local path: the one it was given, or once complete
    // the one it took.
    const char* localPath() const { return path.get(); }
    // The local path of the temporary name the file is received under.
    std::string partPath() const;
    // Gives up the temporary name for another free one the filter allows,
    // so that a file that must have that name can take it; false when none
    // could be had.
    bool movePart();

    // The permission bits of the entry's mode, never set-id or sticky, less
    // the umask.
    static void setPermissions(const char* path, const ShareEntry& entry);
    static mode_t permissions(const ShareEntry& entry);

    bool paused;

  private:
    ~FileStream() override;
    void create(const ShareEntry& entry);
    size_t writeData(const uint8_t* data, size_t length);
    // The bytes the file still needs on disk, as far as they are known.
    uint64_t needed() const { return expected - onDisk; }
    void finish(const char* text);
    // Gives the complete file its own name, or the next free one; throws
    // when it cannot, the "rename" failure EEXIST when no name is free.
    void commit();
    // Renames the part to the name in the folder; false when that is taken.
    bool renamePart(const std::string& to);
    // Whether the temporary name still holds the file this stream made.
    bool partIsMine() const;

    Callback* callback;
    plat::String path;
    // The folder of the file, owned; its name and the name it is written
    // under.
    int folder;
    std::string name;
    std::string part;
    // Kept for a part moved aside later: it must skip the same names.
    NameFilter reserved;
    // The file made under part, known by its identity.
    dev_t partDevice = 0;
    ino_t partInode = 0;
    FileDescriptor descriptor;
    rdr::CircularInStream ring;
    uint64_t accepted;
    // The listed size, or the bytes received when more; those on disk.
    uint64_t expected;
    uint64_t onDisk;
    bool closePending;
    plat::String pendingText;
    plat::String refused;
  };

}

#endif
