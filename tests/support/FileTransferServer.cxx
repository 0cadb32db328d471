/*
 * Plays both roles of a file transfer over one message channel: it offers local files and serves
 * them, and it fetches what the client offers. handle() dispatches each incoming message; serving_
 * and fetching_ hold the open files of the two directions, keyed by share and file number. Data
 * flows only up to a limit that the receiving side keeps raising, through pump() when serving and
 * received() when fetching. One deflate and one inflate stream run across all files, so compressed
 * messages must be handled in the order they are sent. When printing, a finished fetch or a
 * release of the current offer leads to the next job.
 */
#include "tests/support/FileTransferServer.h"

#include "tests/support/WireReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zortest {

namespace ft = filetransfer;

namespace {

// The most file bytes one message carries: well inside what the client
// accepts in one message.
constexpr size_t kChunk = 16000;

// Accepts only relative paths whose parts are neither empty nor "." or "..", so that a joined path
// stays below the fetch folder by name: "a/b" passes, "/a", "a//b" and "../a" do not.
bool safeName(const std::string& name)
{
  if (name.empty() || name[0] == '/')
    return false;
  size_t at = 0;
  // The bound includes size() so that the empty part after a trailing slash is looked at too: for
  // "a/" the second round starts at 2, finds an empty part and rejects the name.
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    std::string part = name.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part.empty() || part == "." || part == "..")
      return false;
    if (slash == std::string::npos)
      break;
    at = slash + 1;
  }
  return true;
}

} // namespace

FileTransferServer::FileTransferServer(const ServerConfig& config, bool printing,
                                       std::function<void(const Bytes&)> send)
  : config_(config), printing_(printing), send_(std::move(send))
{
  // zlib reads the allocator fields during init, and null there selects its own allocator.
  memset(&deflater_, 0, sizeof(deflater_));
  memset(&inflater_, 0, sizeof(inflater_));
  deflateInit(&deflater_, Z_DEFAULT_COMPRESSION);
  inflateInit(&inflater_);
}

FileTransferServer::~FileTransferServer()
{
  for (auto& s : serving_)
    close(s.second.fd);
  for (auto& f : fetching_)
    close(f.second.fd);
  deflateEnd(&deflater_);
  inflateEnd(&inflater_);
}

// Adds the path itself and then, for a folder, its contents recursively. A folder thus precedes
// what it holds, and a receiver working down the list can create it first.
void FileTransferServer::addTree(const std::string& path, const std::string& name)
{
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    throw std::runtime_error("cannot share " + path);
  Offered o;
  o.path = path;
  o.entry.name = name;
  o.entry.flags = S_ISDIR(st.st_mode) ? 1 : 0;
  o.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  o.entry.size = o.size;
  // Only the announced size changes here; o.size keeps the real one, which serve() goes by.
  if (config_.ftListedSize >= 0 && !S_ISDIR(st.st_mode))
    o.entry.size = static_cast<uint64_t>(config_.ftListedSize);
  o.entry.attributes.emplace_back(
    "UNIX", Bytes{static_cast<uint8_t>(st.st_mode >> 8 & 0xff), static_cast<uint8_t>(st.st_mode & 0xff)});
  offered_.push_back(o);
  if (!S_ISDIR(st.st_mode))
    return;
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  // readdir() promises no order, so sorting is what makes the listing the same on each run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    // A replacement changes the listed name only, while the path keeps the name on disk. Entries
    // below a renamed folder inherit the new name through the prefix.
    auto listed = config_.ftListedNames.find(n);
    addTree(path + "/" + n, name + "/" + (listed == config_.ftListedNames.end() ? n : listed->second));
  }
}

const std::string& FileTransferServer::fetchFolder() const
{
  return printing_ ? config_.printerFolder : config_.fetchFolder;
}

// Under printing nothing is offered here; the first job goes out once the client's own offer has
// been fetched.
void FileTransferServer::start()
{
  if (printing_ || config_.shareFolder.empty())
    return;
  std::string folder = config_.shareFolder;
  size_t slash = folder.find_last_of('/');
  std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  addTree(folder, config_.shareName.empty() ? name : config_.shareName);
  send_(ft::shareCtrl(seq_, 0, config_.shareFlags));
}

void FileTransferServer::handle(const Bytes& body)
{
  ft::Pdu p = ft::parse(body);
  switch (p.type) {
  case ft::ReqShare:
    sendListing(p);
    break;
  case ft::ReqFile:
    serve(p);
    break;
  case ft::UpdateByteLimit: {
    // A limit may still arrive after the last byte went out and pump() dropped the entry, so an
    // unknown file is ignored.
    auto it = serving_.find({p.share, p.file});
    if (it == serving_.end())
      break;
    it->second.limit = std::min(p.limit, it->second.end);
    pump(it->first);
    break;
  }
  case ft::AbortFile: {
    auto it = serving_.find({p.share, p.file});
    if (it != serving_.end()) {
      close(it->second.fd);
      serving_.erase(it);
    }
    break;
  }
  case ft::ReleaseShare:
    // Only a release of the current offer moves on to the next job; one with another number has no
    // effect.
    if (printing_ && p.seq == seq_)
      sendNextJob();
    break;
  case ft::ShareCtrl:
    if (p.code == 0 && !fetchFolder().empty()) {
      fetchSeq_ = p.seq;
      // Entries left from an earlier offer would otherwise be fetched again under the new number.
      listing_.clear();
      send_(ft::reqShare(p.seq, "", 0));
    }
    break;
  case ft::ShareData:
    // A listing may span several messages, so entries are only collected until one without entries
    // marks the end and the fetching starts.
    if (p.entries.empty())
      fetchListing();
    for (ft::Entry& e : p.entries)
      listing_.push_back(std::move(e));
    break;
  case ft::FileData:
    if (p.data.empty())
      endFetch({p.share, p.file});
    else
      received({p.share, p.file}, p.data.data(), p.data.size());
    break;
  case ft::FileDataDeflated: {
    inflater_.next_in = p.data.data();
    inflater_.avail_in = static_cast<uInt>(p.data.size());
    uint8_t out[65536];
    // Runs until zlib reports that it can make no more progress, because one message may expand
    // beyond the buffer: 70000 bytes come out as 65536, then 4464, and the next call returns
    // Z_BUF_ERROR.
    for (;;) {
      inflater_.next_out = out;
      inflater_.avail_out = sizeof(out);
      int r = inflate(&inflater_, Z_SYNC_FLUSH);
      if (r == Z_BUF_ERROR)
        break;
      if (r != Z_OK)
        throw std::runtime_error("inflate failed");
      if (size_t n = sizeof(out) - inflater_.avail_out)
        received({p.share, p.file}, out, n);
    }
    break;
  }
  case ft::FileError:
    // A file the client cannot deliver counts as finished, so the share is still released once the
    // others are done.
    endFetch({p.share, p.file});
    break;
  }
}

// Packs the entries into messages of about 15000 bytes and closes with a count of 0. A request for
// another share number gets no answer.
void FileTransferServer::sendListing(const ft::Pdu& request)
{
  if (request.seq != seq_ || offered_.empty())
    return;
  Bytes entries;
  uint32_t count = 0;
  for (const Offered& o : offered_) {
    Bytes e = ft::entry(o.entry);
    if (entries.size() + e.size() > 15000) {
      send_(ft::shareData(seq_, count, entries));
      entries.clear();
      count = 0;
    }
    entries.insert(entries.end(), e.begin(), e.end());
    count++;
  }
  if (count)
    send_(ft::shareData(seq_, count, entries));
  send_(ft::shareData(seq_, 0, {}));
}

void FileTransferServer::serve(const ft::Pdu& request)
{
  Id id{request.share, request.file};
  const Offered* file = nullptr;
  // The text must equal the listed name, not the name on disk, and folders cannot be requested.
  if (request.share == seq_)
    for (const Offered& o : offered_)
      if (o.entry.name == request.text && !(o.entry.flags & 1))
        file = &o;
  int fd = file ? open(file->path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    send_(ft::fileError(id.first, id.second, "File not shared: " + request.text));
    send_(ft::fileData(id.first, id.second, {}));
    return;
  }
  lseek(fd, static_cast<off_t>(request.start), SEEK_SET);
  Serving s;
  s.fd = fd;
  s.sent = request.start;
  // An end beyond the file, such as UINT64_MAX, means up to its real size.
  s.end = std::min<uint64_t>(request.end, file->size);
  s.size = file->size;
  // The limit is a position in the file, not a number of bytes still to send, and pump() compares
  // it with sent directly.
  s.limit = std::min(request.window, s.end);
  s.deflate = config_.ftDeflate && (request.flags & 1);
  serving_[id] = s;
  pump(id);
}

// Sends from where the last call stopped, as the descriptor keeps its position, up to the granted
// limit. When that lies short of the end, the entry stays open for the next UpdateByteLimit.
void FileTransferServer::pump(const Id& id)
{
  Serving& s = serving_[id];
  uint8_t in[kChunk];
  // Data that does not compress grows a little, hence the spare room: the whole chunk has to fit
  // through a single deflate() call.
  uint8_t out[kChunk + 1024];
  uint64_t limit = std::min(s.limit, config_.ftServeLimit);
  while (s.sent < limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, limit - s.sent));
    ssize_t n = read(s.fd, in, want);
    if (n <= 0)
      break;
    if (s.deflate) {
      deflater_.next_in = in;
      deflater_.avail_in = static_cast<uInt>(n);
      deflater_.next_out = out;
      deflater_.avail_out = sizeof(out);
      // The sync flush pushes out everything for this chunk, so the receiver can inflate the
      // message without waiting for the next one.
      if (deflate(&deflater_, Z_SYNC_FLUSH) != Z_OK || deflater_.avail_in != 0)
        throw std::runtime_error("deflate failed");
      send_(ft::fileDataDeflated(id.first, id.second, Bytes(out, out + sizeof(out) - deflater_.avail_out)));
    } else {
      send_(ft::fileData(id.first, id.second, Bytes(in, in + n)));
    }
    s.sent += static_cast<uint64_t>(n);
  }
  // An empty file comes here without a round of the loop and is answered by the empty end message
  // alone.
  if (s.sent >= s.end) {
    send_(ft::fileData(id.first, id.second, {}));
    close(s.fd);
    serving_.erase(id);
  }
}

void FileTransferServer::fetchListing()
{
  uint32_t number = 0;
  for (const ft::Entry& e : listing_) {
    if (!safeName(e.name))
      throw std::runtime_error("unsafe name in the client's listing: " + e.name);
    std::string path = fetchFolder() + "/" + e.name;
    // A listed mode of 0100644 is cut to 0644; without the attribute, folders get 0755 and files
    // 0644.
    int mode = e.mode() >= 0 ? (e.mode() & 0777) : ((e.flags & 1) ? 0755 : 0644);
    if (e.flags & 1) {
      if (mkdir(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + path);
      chmod(path.c_str(), static_cast<mode_t>(mode));
      continue;
    }
    Fetching f;
    // A printer offer made again replaces the one fetched before.
    f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (printing_ ? O_TRUNC : O_EXCL), 0600);
    if (f.fd < 0)
      throw std::runtime_error("cannot create " + path);
    // The file is created with 0600, and endFetch() applies the listed mode once the content is
    // there.
    f.mode = mode;
    f.limit = config_.ftWindow;
    // Numbers start at 1 and count files only: for a folder "a" with "a/x" and "a/y", x is 1 and y
    // is 2.
    Id id{fetchSeq_, ++number};
    fetching_[id] = f;
    send_(ft::reqFile(e.name, id.first, id.second, f.limit, 0, UINT64_MAX, config_.ftDeflate ? 1 : 0));
  }
  // With no file to wait for, endFetch() will not run, so the share is released and the printing
  // continued from here.
  if (fetching_.empty())
    send_(ft::releaseShare(fetchSeq_));
  if (fetching_.empty() && printing_)
    sendNextJob();
}

void FileTransferServer::received(const Id& id, const uint8_t* data, size_t length)
{
  auto it = fetching_.find(id);
  if (it == fetching_.end())
    throw std::runtime_error("data for a file not requested");
  Fetching& f = it->second;
  if (f.received + length > f.limit)
    throw std::runtime_error("data beyond the granted limit");
  if (write(f.fd, data, length) != static_cast<ssize_t>(length))
    throw std::runtime_error("cannot write a fetched file");
  f.received += length;
  // Grants more once less than half a window is left. With a window of 100000, receiving 50001
  // bytes leaves 49999, and the limit moves to 150001, so the sender need not run dry.
  if (f.limit - f.received < config_.ftWindow / 2) {
    f.limit = f.received + config_.ftWindow;
    send_(ft::updateByteLimit(id.first, id.second, f.limit));
  }
}

void FileTransferServer::endFetch(const Id& id)
{
  auto it = fetching_.find(id);
  // An error may be followed by an empty data message for the same file, as serve() itself sends
  // them, so a second end is ignored.
  if (it == fetching_.end())
    return;
  fchmod(it->second.fd, static_cast<mode_t>(it->second.mode));
  close(it->second.fd);
  fetching_.erase(it);
  if (fetching_.empty()) {
    send_(ft::releaseShare(fetchSeq_));
    if (printing_)
      sendNextJob();
  }
}

void FileTransferServer::sendNextJob()
{
  if (nextJob_ >= config_.printJobs.size())
    return;
  const std::string& folder = config_.printJobs[nextJob_++];
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.')
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  // The new job replaces the old offer. Files already being served go on, as they hold their own
  // descriptor and sizes.
  offered_.clear();
  for (const std::string& n : names)
    addTree(folder + "/" + n, n);
  // nextJob_ has already moved on, so the first job is number 101 and the second 102.
  seq_ = 100 + static_cast<uint32_t>(nextJob_);
  send_(ft::shareCtrl(seq_, 0, config_.printJobFlags));
}

} // namespace zortest
