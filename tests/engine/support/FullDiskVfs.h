/*
 * Copies the default VFS and replaces its open function, so that each file opened through the copy
 * gets an I/O table of wrappers. A wrapper either returns SQLITE_FULL or forwards to the
 * platform's method. One flag, read at each write, truncate and index mapping, decides which, so
 * files already open are affected at once. Databases must be opened after this object is
 * constructed, and closed before it is destroyed, because their files point back to it.
 */
#pragma once
// A full disk for SQLite, without a disk: while installed, the default VFS is a thin layer over the
// platform's that fails what a full disk fails (writes, growing a file, mapping the WAL's index) with
// SQLITE_FULL, and passes everything else through. Reads go on working, as on a real full disk.

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace engine::test {

class FullDiskVfs {
public:
    FullDiskVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        // Entries not replaced below, such as deleting a file or reading the clock, stay the
        // platform's own functions.
        vfs_ = *base_;
        vfs_.zName = "full-disk";
        // SQLite allocates this many bytes for each file it opens, so the size must cover our
        // header and the platform's file object behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.xOpen = &FullDiskVfs::open;
        vfs_.pAppData = this;
        // The 1 makes it the default, so code that opens a database without naming a VFS gets it
        // unchanged.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDiskVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    // SQLite keeps the address of vfs_, and pAppData points to this object, so it must not be
    // copied.
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void setFull(bool full) { full_ = full; }
    [[nodiscard]] bool full() const { return full_; }

private:
    // Our part of a file, followed by the platform's.
    struct File {
        // Must come first: SQLite's pointer to its file is cast straight to File. With 8-byte
        // pointers the header takes 16 bytes, and real() is the address just after it.
        sqlite3_file base;
        FullDiskVfs* owner;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File& self(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
    static bool isFull(sqlite3_file* f) { return self(f).owner->full_; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* owner = static_cast<FullDiskVfs*>(vfs->pAppData);
        File& f = self(file);
        f.owner = owner;
        // If the open fails, a null table tells SQLite that there is no file to close.
        f.base.pMethods = nullptr;
        // The platform gets its own VFS and its own part of the memory, never our copies.
        const int rc = owner->base_->xOpen(owner->base_, name, f.real(), flags, outFlags);
        if (rc == SQLITE_OK && f.real()->pMethods) {
            // The platform's methods with the writing ones replaced; one table per file kind is enough.
            static sqlite3_io_methods methods;
            methods = *f.real()->pMethods;
            // Even calls that only pass through need a wrapper: SQLite hands over our File, while
            // the platform's function expects the object behind it. Each looks up the real table
            // when called, so different kinds of file reach their own methods.
            methods.xClose = [](sqlite3_file* p) { return self(p).real()->pMethods->xClose(self(p).real()); };
            methods.xRead = [](sqlite3_file* p, void* b, int n, sqlite3_int64 o) {
                return self(p).real()->pMethods->xRead(self(p).real(), b, n, o);
            };
            // The check comes before the platform is called, so a refused write leaves no partial
            // data in the file.
            methods.xWrite = [](sqlite3_file* p, const void* b, int n, sqlite3_int64 o) {
                return isFull(p) ? SQLITE_FULL : self(p).real()->pMethods->xWrite(self(p).real(), b, n, o);
            };
            methods.xTruncate = [](sqlite3_file* p, sqlite3_int64 size) {
                return isFull(p) ? SQLITE_FULL : self(p).real()->pMethods->xTruncate(self(p).real(), size);
            };
            // Syncing works on a full disk too, since it needs no new space for data already
            // written.
            methods.xSync = [](sqlite3_file* p, int flags) {
                return self(p).real()->pMethods->xSync(self(p).real(), flags);
            };
            methods.xFileSize = [](sqlite3_file* p, sqlite3_int64* size) {
                return self(p).real()->pMethods->xFileSize(self(p).real(), size);
            };
            methods.xLock = [](sqlite3_file* p, int l) { return self(p).real()->pMethods->xLock(self(p).real(), l); };
            methods.xUnlock = [](sqlite3_file* p, int l) {
                return self(p).real()->pMethods->xUnlock(self(p).real(), l);
            };
            methods.xCheckReservedLock = [](sqlite3_file* p, int* out) {
                return self(p).real()->pMethods->xCheckReservedLock(self(p).real(), out);
            };
            methods.xFileControl = [](sqlite3_file* p, int op, void* arg) {
                return self(p).real()->pMethods->xFileControl(self(p).real(), op, arg);
            };
            methods.xSectorSize = [](sqlite3_file* p) { return self(p).real()->pMethods->xSectorSize(self(p).real()); };
            methods.xDeviceCharacteristics = [](sqlite3_file* p) {
                return self(p).real()->pMethods->xDeviceCharacteristics(self(p).real());
            };
            // Refused whatever extend says, so a connection that needs another piece of the index
            // while the disk is full gets the error.
            methods.xShmMap = [](sqlite3_file* p, int page, int size, int extend, void volatile** out) {
                return isFull(p) ? SQLITE_FULL
                                 : self(p).real()->pMethods->xShmMap(self(p).real(), page, size, extend, out);
            };
            methods.xShmLock = [](sqlite3_file* p, int offset, int n, int flags) {
                return self(p).real()->pMethods->xShmLock(self(p).real(), offset, n, flags);
            };
            methods.xShmBarrier = [](sqlite3_file* p) { self(p).real()->pMethods->xShmBarrier(self(p).real()); };
            methods.xShmUnmap = [](sqlite3_file* p, int del) {
                return self(p).real()->pMethods->xShmUnmap(self(p).real(), del);
            };
            methods.xFetch = [](sqlite3_file* p, sqlite3_int64 o, int n, void** out) {
                return self(p).real()->pMethods->xFetch(self(p).real(), o, n, out);
            };
            methods.xUnfetch = [](sqlite3_file* p, sqlite3_int64 o, void* b) {
                return self(p).real()->pMethods->xUnfetch(self(p).real(), o, b);
            };
            f.base.pMethods = &methods;
        }
        return rc;
    }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    // Atomic because a test may switch it while another thread is using the database.
    std::atomic<bool> full_{false};
};

}  // namespace engine::test
