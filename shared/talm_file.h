// The file class of the engines and the converter: a file is read whole at open and written
// whole at close; formatted text and binary fields are read and written in memory in between.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

// Open-mode bits of TalmFile::Open.
enum FileOpenMode : uint32_t {
    kFileRead = 1,
    kFileWrite = 2,
    kFileAppend = 16,
    kFileCreate = 32,
    kFileBinary = 256,
};

class TalmFile {
  public:
    // Results of the readers.
    static constexpr int32_t kMismatch = -1;
    static constexpr int32_t kEndInField = -3;
    // Width of a string field whose format gives none (the field holds at most width - 1 bytes).
    static constexpr uint32_t kDefaultFieldWidth = 512;

    TalmFile() = default;
    TalmFile(const TalmFile&) = delete;
    TalmFile& operator=(const TalmFile&) = delete;
    virtual ~TalmFile();

    // Opens `name` (engine form) with one of the accepted mode values; reading modes load the
    // whole file. False for a null name, another mode or an unreadable file (the object stays
    // closed).
    bool Open(uint32_t mode, const char* name);
    // Closes without writing.
    void Reset();
    // Makes room for `n` bytes of content, so that a long run of writes does not grow it piece
    // by piece.
    void Reserve(size_t n) { content_.reserve(n); }
    // Writes the content to the named file when it is open, changed and has the write bit;
    // the old file is replaced only once the new one is complete.
    bool WriteOut();

    // Formatted output at the position: the binary field writer in binary mode (unless
    // force_text), the text formatter otherwise. Text letters: %c %i %d (double, 10 digits)
    // %f (float, 6 digits) %s %%. Binary letters: %c (1 byte) %i (int32) %f (float32)
    // %d (float64) %s (raw bytes) %%.
    bool Write(const char* format, ...);
    bool VWrite(const char* format, va_list args, bool force_text);
    // Formatted input at the position: the bytes consumed, kMismatch, kEndInField, or 0 or less
    // from a failed number. %c -> char*, %i -> int32_t*, %f -> float*, %d -> double*, a string
    // field "%[width][stop bytes]s" -> std::string*.
    int32_t Read(const char* format, ...);
    int32_t VRead(const char* format, va_list args);

    // Character access at the position (text mode counts the LF bytes passed).
    bool PeekChar(char* c) const;
    bool GetChar(char* c);
    // n bytes into out; kEndInField (nothing consumed) when the content ends first.
    int32_t ReadBytes(uint32_t n, std::string* out);
    // Passes bytes 9-13 and 32; kEndInField at the end or at a zero byte, 0 otherwise.
    int32_t SkipSpace();
    // Origin 0 start, 1 position, 2 end; then moves by offset (clamped to the content).
    bool Seek(int64_t offset, int origin);

    // The string field of the text reader: at most width - 1 bytes up to a stop byte or the
    // end; a double-byte character is never split and its bytes are never taken as stop bytes.
    // Returns the bytes read.
    int32_t ReadTextField(uint32_t width, std::string_view stop, std::string* out);
    // The number field of the text reader ("0x" hex, "0b" binary, else decimal with fraction);
    // the bytes read (0 when no number starts here).
    int32_t ReadNumberField(double* value);

    // The text formatter on its own, without the CR LF of line ends (VWrite adds them when it
    // inserts); false for an unknown letter.
    static bool FormatText(const char* format, va_list args, std::string* out);

    bool IsOpen() const { return open_; }
    bool IsChanged() const { return changed_; }
    bool IsBinary() const { return (mode_ & kFileBinary) != 0; }
    uint32_t GetMode() const { return mode_; }
    uint32_t GetLineCount() const { return line_count_; }
    uint32_t GetLine() const { return line_; }
    uint32_t GetPosition() const { return position_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetContent() const { return content_; }
    // The errno value of the last failed write (0 after a successful one) and the system path
    // it went to.
    int GetWriteError() const { return write_error_; }
    const std::string& GetWritePath() const { return write_path_; }

  protected:
    // Replaces the whole content (position 0, line 1, line count from its LF bytes).
    void SetContent(std::string content);
    // Writes `data` to the named file through a temporary file in the same folder
    // (QVWriteWholeFile); a failure keeps its errno value and the system path for
    // GetWriteError and GetWritePath.
    bool WriteFile(std::string_view data) const;
    // Inserts formatted bytes at the position.
    void Insert(std::string_view bytes);

    uint32_t line_count_ = 1;
    bool open_ = false;
    bool changed_ = false;
    uint32_t mode_ = 0;
    std::string name_;
    std::string content_;
    uint32_t position_ = 0;
    uint32_t line_ = 1;

  private:
    mutable int write_error_ = 0;
    mutable std::string write_path_;

    bool FormatBinary(const char* format, va_list args, std::string* out) const;
    int32_t ReadText(const char* format, va_list args);
    int32_t ReadBinary(const char* format, va_list args);
    bool MatchLiteral(const char*& f);
    // Moves the position to `to`, keeping the line in step in text mode.
    void MoveTo(uint32_t to);
    // Parses a string field's "[width][stop bytes]s" after '%'; false when the format ends first.
    static bool ParseFieldSpec(const char*& f, uint32_t* width, std::string_view* stop);
};
