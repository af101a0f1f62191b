#!/usr/bin/env python3
"""Writes the seed files of the binary fuzz targets that have no format files of their own:
fuzz/corpus/image_decoders, lzss, image_pack, font_sheet, file_readers, release_object_readers
and sound_files, and the compressed X files of model_loader and xfile_reader (made from the
plain fixture files beside them). Each seed is a small good file of its format, led by the selector byte
its target reads first (the object files have none), so the search starts inside every decoder
instead of at its signature check. The media packs of release_media_packs are made of the seed
files of the sound and movie targets.

  make_seeds.py    writes them (JPEG seeds need cjpeg and jpegtran, from libjpeg-turbo-progs)
"""
import pathlib
import shutil
import struct
import subprocess
import tempfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"

# A 4 x 4 picture: four colours in quarters, as (r, g, b, a).
PIXELS = [[(255, 0, 0, 255) if x < 2 and y < 2 else (0, 255, 0, 128) if y < 2 else
           (0, 0, 255, 255) if x < 2 else (255, 255, 255, 0) for x in range(4)] for y in range(4)]


def bmp24():
    rows = b""
    for row in reversed(PIXELS):  # bottom-up
        line = b"".join(bytes((b, g, r)) for r, g, b, _ in row)
        rows += line + b"\0" * (-len(line) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + info + rows


def bmp_rle8():
    palette = b"\x00\x00\xff\x00" + b"\x00\xff\x00\x00" + b"\xff\x00\x00\x00"
    # Row by row from the bottom: a run, a literal stretch, a move, the end.
    data = bytes([4, 2, 0, 0, 0, 4, 0, 1, 2, 1, 0, 0, 0, 2, 1, 1, 2, 1, 0, 0, 2, 0, 0, 1])
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 8, 1, len(data), 2835, 2835, 3, 0)
    offset = 54 + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def png(color_type, interlace=0):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    extra = b""
    raw = b""
    for row in PIXELS:
        raw += b"\0"
        for r, g, b, a in row:
            raw += {2: bytes((r, g, b)), 6: bytes((r, g, b, a)), 0: bytes((g,)),
                    3: bytes((0 if r else 1 if g else 2,))}[color_type]
    if color_type == 3:
        extra = chunk(b"PLTE", b"\xff\0\0\0\xff\0\0\0\xff") + chunk(b"tRNS", b"\xff\x80")
    header = struct.pack(">IIBBBBB", 4, 4, 8, color_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ppm():
    return b"P6 4 4 255\n" + b"".join(bytes((r, g, b)) for row in PIXELS for r, g, b, _ in row)


def jpegs():
    """Baseline colour and grey, and progressive, made from the same picture."""
    if not shutil.which("cjpeg") or not shutil.which("jpegtran"):
        raise SystemExit("make_seeds.py: cjpeg and jpegtran are needed (libjpeg-turbo-progs)")
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        source = pathlib.Path(tmp) / "p.ppm"
        source.write_bytes(ppm())
        run = lambda *args: subprocess.run(args, check=True, capture_output=True).stdout
        out["baseline.jpg"] = run("cjpeg", "-quality", "90", str(source))
        out["grey.jpg"] = run("cjpeg", "-grayscale", str(source))
        progressive = pathlib.Path(tmp) / "b.jpg"
        progressive.write_bytes(out["baseline.jpg"])
        out["progressive.jpg"] = run("jpegtran", "-progressive", str(progressive))
    return out


def tga(rle):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, 4, 4, 32, 8)
    body = b""
    for row in reversed(PIXELS):
        if rle:
            for r, g, b, a in row[::2]:
                body += bytes((0x81, b, g, r, a))  # each colour twice
        else:
            body += b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
    return header + body


def dds(fourcc):
    if fourcc:
        pf = struct.pack("<II4sIIIII", 32, 4, fourcc, 0, 0, 0, 0, 0)
        data = struct.pack("<HHI", 0xF800, 0x001F, 0x50505050)  # one DXT1 block
    else:
        pf = struct.pack("<II4sIIIII", 32, 0x41, b"\0\0\0\0", 32, 0xFF0000, 0xFF00, 0xFF,
                         0xFF000000)
        data = b"".join(bytes((b, g, r, a)) for row in PIXELS for r, g, b, a in row)
    flags = 0x1 | 0x2 | 0x4 | 0x1000
    header = struct.pack("<IIIIIII", 124, flags, 4, 4, 0, 0, 1) + b"\0" * 44 + pf + struct.pack(
        "<IIIII", 0x1000, 0, 0, 0, 0)
    return b"DDS " + header + data


def lzss_stream(text):
    """Literals, then a reference back over what was written (12-bit position, length 3-18)."""
    out = bytearray()
    flags_at = len(out)
    out.append(0)
    flags, bit = 0, 0
    for i, c in enumerate(text):
        flags |= 1 << bit
        out.append(c)
        bit += 1
        if bit == 8:
            out[flags_at] = flags
            flags_at, flags, bit = len(out), 0, 0
            out.append(0)
    # A copy of the first six bytes: the ring starts writing at 0xFF0.
    position, length = 0xFF0, 6
    out += bytes((position & 0xFF, (position >> 4 & 0xF0) | (length - 3)))
    out[flags_at] = flags
    return bytes(out), len(text) + length


def lzss_seeds():
    stream, size = lzss_stream(b"hello, world")
    return {"wrapped.bin": b"LZSS" + struct.pack("<I", size) + stream,
            "sized.bin": struct.pack("<H", size) + stream}


def image_pack():
    def entry(name, fmt, width, height, data):
        return name.ljust(16, b"\0") + struct.pack("<IIII", width, height, fmt, len(data)) + data

    argb = b"".join(bytes((b, g, r, a)) for row in PIXELS for r, g, b, a in row)
    coded, _ = lzss_stream(argb[:18])
    body = entry(b"pic", 1, 4, 4, argb) + entry(b"packed", 5, 3, 2, coded[:len(coded)])
    return {"pack.bin": b"\x01PKF\0\0\0\0\0" + body, "entries.bin": b"\x02" + body}


def font_sheet():
    # Selector 4: the eight header bytes (size, sheets, sheet width and height, glyphs), then the
    # sheet names and the glyph records; the target writes the glyph map between them.
    header = struct.pack("<BBHHH", 16, 1, 64, 64, 2)
    records = struct.pack("<BBBBHHHH", 0, 1, 10, 1, 0, 0, 11, 17)
    records += struct.pack("<BBBBHHHH", 0, 0, 9, 2, 11, 0, 21, 17)
    return {"sheet.bin": b"\x04" + header + b"font0".ljust(32, b"\0") + records,
            "whole.bin": b"\x00VFS\0" + header + b"\0" * (12844 * 2) + b"font0".ljust(32, b"\0") +
                         records}


def file_readers():
    text = "12 , 3.5 ;abc \"q u\" 表示\r\n-7,x\n".encode("cp932")
    fields = struct.pack("<bid", 65, 1234, 2.5) + b"word\0"
    return {"text.bin": b"\x00" + text, "fields.bin": b"\x01" + fields,
            "roundtrip.bin": b"\x03" + text}


def object_readers():
    def text(b):
        return struct.pack("<i", len(b)) + b

    def header(magic, entries, tail=b""):
        size = 11 + sum(len(n) + 12 for n, _ in entries) + len(tail)
        out, offset = magic + struct.pack("<ii", size, len(entries)), size
        for name, body in entries:
            out += text(name) + struct.pack("<ii", offset, len(body))
            offset += len(body)
        return out + tail + b"".join(body for _, body in entries)

    # wait 100; i = i + 1; end: command elements, counts and postfix elements.
    body = (b"\x01" + struct.pack("<i", 11) + b"\x04\x01\x04\x01\x10" + struct.pack("<d", 100) +
            b"\x01" + struct.pack("<i", 7) + b"\x04\x01\x04\x05\x20" + text(b"i") + b"\x20" +
            text(b"i") + b"\x10" + struct.pack("<d", 1) + b"\x04\x06\x04\x0d" +
            b"\x01" + struct.pack("<i", 442) + b"\x04\x00")
    records = (struct.pack("<i", 1) + text(b"top") + text(b"\\t\\main.txt") + struct.pack("<i", 3) +
               struct.pack("<i", 1) + text(b"f") + text(b"\\t\\main.txt") + struct.pack("<i", 0) +
               text(b"\\t\\"))
    return {"script.bin": header(b"QVS", [(b"\\t\\main.txt", body)], records),
            "image.bin": header(b"QVI", [(b"\\t\\a.png", b"png"), (b"\\t\\b.bmp", b"")])}


def media_pack(magic, files):
    """A media pack's logical content, as the converter lays it out: the header, then the bodies
    in entry order (the target scrambles it into an object file)."""
    header = 11 + sum(len(name) + 12 for name, _ in files)
    out = magic + struct.pack("<ii", header, len(files))
    offset = header
    for name, body in files:
        out += struct.pack("<i", len(name)) + name + struct.pack("<ii", offset, len(body))
        offset += len(body)
    return out + b"".join(body for _, body in files)


def media_packs():
    def seed(target, name):
        return (CORPUS / target / name).read_bytes()
    audio = [(b"C:\\T\\se\\mono16.wav", seed("wav_reader", "mono16.wav")),
             (b"C:\\T\\bgm\\one_note.mid", seed("midi_reader", "one_note.mid")),
             (b"C:\\T\\se\\stereo8_22k.wav", seed("wav_reader", "stereo8_22k.wav"))]
    movies = [(b"C:\\T\\op\\stream.mpv", seed("movie_opener", "stream.mpv")),
              (b"C:\\T\\op\\silent.mpg", seed("movie_opener", "silent.mpg"))]
    return {"audio.pack": media_pack(b"QVA", audio), "movie.pack": media_pack(b"QVM", movies),
            "one_wav.pack": media_pack(b"QVA", audio[:1]), "empty.pack": media_pack(b"QVI", [])}


def sound_files():
    """The sound targets' seed files behind the selector of the file target: Ogg (bit 0 clear)
    or WAVE, a plain file or an archive member (bit 1) with the bytes before it (bits 2 to 7)."""
    def seed(target, name):
        return (CORPUS / target / name).read_bytes()
    ogg, wav = seed("ogg_reader", "stereo_44k.ogg"), seed("wav_reader", "mono16.wav")
    return {"plain.ogg": b"\x00" + ogg, "member.ogg": b"\x1E" + ogg,
            "mono_member.ogg": b"\x06" + seed("ogg_reader", "mono_22k.ogg"),
            "plain.wav": b"\x01" + wav, "member.wav": b"\x0B" + wav,
            "stereo8_member.wav": b"\x2F" + seed("wav_reader", "stereo8_22k.wav")}


def compressed_x(plain, block=512):
    """An X file in its compressed form: "tzip" or "bzip", the inflated size, then MSZIP blocks
    (inflated size, stored size, "CK", raw deflate data with the 32 KiB before it as dictionary).
    Small blocks, so that a seed holds several."""
    form = b"tzip" if plain[8:11] == b"txt" else b"bzip"
    out = plain[:8] + form + plain[12:16] + struct.pack("<I", len(plain))
    for at in range(16, len(plain), block):
        history = plain[max(16, at - 32768):at]
        packer = zlib.compressobj(9, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY,
                                  history) if history else zlib.compressobj(9, zlib.DEFLATED, -15)
        data = packer.compress(plain[at:at + block]) + packer.flush()
        out += struct.pack("<HH", len(plain[at:at + block]), len(data) + 2) + b"CK" + data
    return out


def x_seeds(target):
    folder = CORPUS / target
    return {p.name.replace(".x", "_zip.x"): compressed_x(p.read_bytes())
            for p in sorted(folder.glob("*.x")) if not p.name.endswith("_zip.x")}


def write(target, files):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)


def main():
    images = {"rgb24.bmp": bmp24(), "rle8.bmp": bmp_rle8(), "rgb.png": png(2),
              "rgba_interlaced.png": png(6, 1), "grey.png": png(0), "palette.png": png(3),
              "rgba.tga": tga(False), "rle.tga": tga(True), "argb.dds": dds(None),
              "dxt1.dds": dds(b"DXT1")}
    images.update(jpegs())
    # The selector: every filter, the colour key, the surface formats and the source rectangle.
    selectors = [0x00, 0x4B, 0x12, 0x63, 0x2D, 0x71, 0x36, 0x5A, 0x09, 0x44, 0x1F, 0x27, 0x50]
    write("image_decoders", {name: bytes((selectors[i % len(selectors)],)) + data
                             for i, (name, data) in enumerate(sorted(images.items()))})
    write("lzss", lzss_seeds())
    write("image_pack", image_pack())
    write("font_sheet", font_sheet())
    write("file_readers", file_readers())
    write("release_object_readers", object_readers())
    write("release_media_packs", media_packs())
    write("sound_files", sound_files())
    for target in ("model_loader", "xfile_reader"):
        write(target, x_seeds(target))


if __name__ == "__main__":
    main()
