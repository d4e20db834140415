// SPDX-License-Identifier: BSL-1.0
// The abstract stream interfaces that modules derive their concrete streams from.
//
//     KTStream            isOpen, close, good; destructor
//       KTInputStream     + 14 reading operations
//       KTOutputStream    + 14 writing operations
//
// The library implements none of the operations; it supplies the constructors,
// destructors and assignments and the three virtual tables, so that every module
// agrees on one table layout. The slot order is the declaration order below: the
// base's three operations, the destructor, then each derived class's fourteen.
// A call that reaches an operation the concrete class did not implement goes to
// the C++ runtime's pure-call handler.
//
// In ZUBCPRT.dll the deleting destructor's slot of KTInputStream's and
// KTOutputStream's own tables leads to a trap instruction: the compiler emits
// one for every destructor variant but the base one of an abstract class. The
// slot is read only through an object whose table is that class's own, which
// is no complete object (the class is abstract) and, while the interface's
// constructor or destructor runs, none that may be deleted; a concrete stream's
// table holds its own deleting destructor, which runs these destructors.
//
// A stream is a sequence of bytes. Sizes and positions are unsigned int counts of
// bytes, except where a count of 16-bit units is said; a unit travels as two
// bytes, the low byte first. No operation raises: a transfer that falls short
// returns what it did, and one that fails clears good(). The read and write
// positions have names of their own (tellg, tellp), as in the host's streams, so
// that a class implementing both interfaces keeps them apart.
#ifndef ZUBCPRT_STREAM_KTSTREAM_H
#define ZUBCPRT_STREAM_KTSTREAM_H

#include "../base/config.h"
#include "../string/basic_string.h"

class ZUBCPRT_API KTStream {
public:
    // Does nothing: the interface part holds no data.
    KTStream& operator=(const KTStream& other);

    // True while the stream is connected to its source or sink.
    virtual bool isOpen() const = 0;
    // Ends the connection, first passing on anything still buffered for output;
    // afterwards isOpen() is false and every transfer fails.
    virtual void close() = 0;
    // False once an operation has failed; reaching the end of input is no failure.
    virtual bool good() const = 0;

protected:
    // Only the class family creates and destroys streams: a stream is deleted
    // through its KTInputStream or KTOutputStream pointer.
    KTStream();
    KTStream(const KTStream& other);
    virtual ~KTStream() = 0;
};

class ZUBCPRT_API KTInputStream : public KTStream {
public:
    KTInputStream();
    KTInputStream(const KTInputStream& other);
    ~KTInputStream() override;
    KTInputStream& operator=(const KTInputStream& other);

    // The next byte as 0 to 255, consumed; -1 at the end of input.
    virtual int get() = 0;
    // The next byte as get() would give it, left in the stream; -1 at the end.
    virtual int peek() = 0;
    // Steps back over the byte that get() last returned; false when it cannot.
    virtual bool unget() = 0;
    // Reads up to n bytes into buf; returns how many, fewer only at the end or
    // on failure.
    virtual unsigned int read(char* buf, unsigned int n) = 0;
    // Reads up to n 16-bit units into buf; returns how many units.
    virtual unsigned int readWide(unsigned short* buf, unsigned int n) = 0;
    // Replaces str's contents with up to n bytes read; returns how many.
    virtual unsigned int readString(ZUBCPRT_NAMESPACE::string& str, unsigned int n) = 0;
    // Replaces str's contents with up to n units read; returns how many.
    virtual unsigned int readWideString(ZUBCPRT_NAMESPACE::wstring& str, unsigned int n) = 0;
    // Replaces str's contents with the bytes before the next line feed, which is
    // consumed but not stored; false, with str empty, when already at the end.
    virtual bool readLine(ZUBCPRT_NAMESPACE::string& str) = 0;
    // Discards up to n bytes; returns how many.
    virtual unsigned int skip(unsigned int n) = 0;
    // Bytes that can be read now without waiting; 0 at the end or when unknown.
    virtual unsigned int available() const = 0;
    // True once get() has nothing more to give.
    virtual bool atEnd() const = 0;
    // The read position: bytes from the start of the stream.
    virtual unsigned int tellg() const = 0;
    // Moves the read position to pos; false, position unchanged, when the stream
    // cannot seek or pos lies beyond its end.
    virtual bool seekg(unsigned int pos) = 0;
    // True when seekg() can move the read position at all.
    virtual bool canSeek() const = 0;
};

class ZUBCPRT_API KTOutputStream : public KTStream {
public:
    KTOutputStream();
    KTOutputStream(const KTOutputStream& other);
    ~KTOutputStream() override;
    KTOutputStream& operator=(const KTOutputStream& other);

    // Writes one byte; false when it could not.
    virtual bool put(char ch) = 0;
    // Writes the n bytes from buf; returns how many were written.
    virtual unsigned int write(const char* buf, unsigned int n) = 0;
    // Writes the n 16-bit units from buf; returns how many units.
    virtual unsigned int writeWide(const unsigned short* buf, unsigned int n) = 0;
    // Writes the zero-terminated text at ptr, without its terminator; returns bytes.
    virtual unsigned int writeText(const char* ptr) = 0;
    // Writes the zero-terminated units at ptr, without their terminator; returns units.
    virtual unsigned int writeWideText(const unsigned short* ptr) = 0;
    // Writes every byte of str (zero bytes included); returns how many.
    virtual unsigned int writeString(const ZUBCPRT_NAMESPACE::string& str) = 0;
    // Writes every unit of str; returns how many units.
    virtual unsigned int writeWideString(const ZUBCPRT_NAMESPACE::wstring& str) = 0;
    // Writes ch n times; returns how many.
    virtual unsigned int fill(unsigned int n, char ch) = 0;
    // Writes the line end, a line feed; false when it could not.
    virtual bool newLine() = 0;
    // Passes everything buffered on to the sink; false when that failed.
    virtual bool flush() = 0;
    // Bytes that can be written now without waiting; 0 when unknown.
    virtual unsigned int room() const = 0;
    // The write position: bytes from the start of the stream.
    virtual unsigned int tellp() const = 0;
    // Moves the write position to pos, flushing first; false, position
    // unchanged, when the stream cannot seek there.
    virtual bool seekp(unsigned int pos) = 0;
    // True when seekp() can move the write position at all.
    virtual bool canSeek() const = 0;
};

#endif
