#ifndef LIB1_PLAT_MBUF_H
#define LIB1_PLAT_MBUF_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace plat {

  void wipe(void* memory, size_t length);

  // An owned buffer of plain values. With the wipe flag set its bytes are
  // zeroed before the memory is released or shrunk away, so secrets do not
  // linger on the heap.
  template<class T> class MBuf {
    static_assert(std::is_trivially_copyable<T>::value, "MBuf holds plain values");
  public:
    MBuf() {}
    explicit MBuf(int length, bool wipe = false) : wipe_(wipe) { allocate(length); }
    MBuf(const T* data, int length, bool wipe = false) : wipe_(wipe) {
      allocate(length);
      if (length > 0) memcpy(data_.get(), data, length * sizeof(T));
    }
    MBuf(const MBuf& other) : MBuf(other.data(), other.length(), other.wipe_) {}
    MBuf(MBuf&& other) noexcept
      : data_(std::move(other.data_)), length_(other.length_), capacity_(other.capacity_),
        wipe_(other.wipe_) {
      other.length_ = 0;
      other.capacity_ = 0;
    }
    MBuf& operator=(const MBuf& other) {
      if (this != &other) {
        clear();
        allocate(other.length_);
        if (length_) memcpy(data_.get(), other.data(), length_ * sizeof(T));
        wipe_ = wipe_ || other.wipe_;
      }
      return *this;
    }
    MBuf& operator=(MBuf&& other) noexcept {
      if (this != &other) {
        clear();
        data_ = std::move(other.data_);
        length_ = other.length_;
        capacity_ = other.capacity_;
        wipe_ = wipe_ || other.wipe_;
        other.length_ = 0;
        other.capacity_ = 0;
      }
      return *this;
    }
    ~MBuf() { clear(); }

    int length() const { return length_; }
    bool empty() const { return length_ == 0; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    bool wipe() const { return wipe_; }
    void setWipe(bool w) { wipe_ = w; }

    // Releases the contents (wiped first when the flag is set).
    void clear() {
      if (data_ && wipe_) plat::wipe(data_.get(), capacity_ * sizeof(T));
      data_.reset();
      length_ = 0;
      capacity_ = 0;
    }

    // Makes the length max(source length, minLength) and copies the source
    // to the start. Reuses the array unless it must grow or would be less
    // than half used (and at least 128 bytes).
    void assign(const T* source, int sourceLength, int minLength = 0) {
      if (sourceLength < 0) sourceLength = 0;
      int n = sourceLength > minLength ? sourceLength : minLength;
      if (n > capacity_ || (n < capacity_ / 2 && capacity_ >= 128)) {
        std::unique_ptr<T[]> fresh(n > 0 ? new T[n]() : nullptr);
        if (sourceLength) memcpy(fresh.get(), source, sourceLength * sizeof(T));
        clear();
        data_ = std::move(fresh);
        capacity_ = n;
      } else {
        if (sourceLength && data_.get() != source)
          memmove(data_.get(), source, sourceLength * sizeof(T));
        if (wipe_ && n < capacity_) plat::wipe(data_.get() + n, (capacity_ - n) * sizeof(T));
      }
      length_ = n;
      if (!n) clear();
    }
    void assign(const MBuf& source, int minLength = 0) {
      assign(source.data(), source.length(), minLength);
    }
    // Hands the array to a caller (who becomes responsible for wiping).
    T* release() {
      length_ = 0;
      capacity_ = 0;
      return data_.release();
    }

    bool operator==(const MBuf& other) const {
      return length_ == other.length_ &&
             (length_ == 0 || memcmp(data(), other.data(), length_ * sizeof(T)) == 0);
    }
    bool operator!=(const MBuf& other) const { return !(*this == other); }

  private:
    void allocate(int length) {
      if (length > 0) {
        data_.reset(new T[length]());
        length_ = length;
        capacity_ = length;
      }
    }

    std::unique_ptr<T[]> data_;
    int length_ = 0;
    int capacity_ = 0;
    bool wipe_ = false;
  };

}

#endif
