"""Runs morsenotes on a text and has LibreOffice turn its "vystup.rtf" into a
PDF, with "noty" installed in a font folder of the run's own: a private
HOME, XDG folders and fontconfig configuration in a temporary folder. The
system's and the user's font folders are not touched, and a "noty"
installed in them is set aside, so that it cannot stand in for the one
under test. The pages that pdftoppm renders of a PDF are read as PGM.
"""

import os
import shutil
import signal
import subprocess
from pathlib import Path
from xml.sax.saxutils import escape

PROGRAM_TIMEOUT = 30
OFFICE_TIMEOUT = 240
TOOL_TIMEOUT = 60

_FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>{fonts}</dir>
  <cachedir>{cache}</cachedir>
  <selectfont>
    <rejectfont>
      <pattern><patelt name="family"><string>noty</string></patelt></pattern>
    </rejectfont>
    <acceptfont>
      <pattern><patelt name="file"><string>{font}</string></patelt></pattern>
    </acceptfont>
  </selectfont>
</fontconfig>
"""


def make_rtf(program, folder, text, answer):
    """Runs the program in folder on a vstup.txt holding text, answering
    the question with answer; returns the vystup.rtf it wrote."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "vstup.txt").write_bytes(text)
    run = subprocess.run([str(Path(program).resolve())], cwd=folder, input=answer,
                         capture_output=True, timeout=PROGRAM_TIMEOUT, check=False)
    if run.returncode != 0:
        raise RuntimeError(f"morsenotes ended with status {run.returncode}: {run.stdout!r}")
    return folder / "vystup.rtf"


def private_font_environment(font, folder):
    """An environment in which fontconfig, and so LibreOffice, finds the
    system's fonts and the given font file, installed under folder."""
    folder = Path(folder)
    fonts = folder / "fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    installed = fonts / Path(font).name
    shutil.copy(font, installed)
    for sub in ("home", "data", "config", "cache"):
        (folder / sub).mkdir(exist_ok=True)
    conf = folder / "fonts.conf"
    conf.write_text(_FONTS_CONF.format(fonts=escape(str(fonts)), font=escape(str(installed)),
                                       cache=escape(str(folder / "cache" / "fontconfig"))))
    env = dict(os.environ)
    env.update(HOME=str(folder / "home"), XDG_DATA_HOME=str(folder / "data"),
               XDG_CONFIG_HOME=str(folder / "config"), XDG_CACHE_HOME=str(folder / "cache"),
               FONTCONFIG_FILE=str(conf))
    env.pop("FONTCONFIG_PATH", None)
    return env


def matched_font_file(family, env):
    """The file that fontconfig picks for a family name in env."""
    run = subprocess.run(["fc-match", "-f", "%{file}", family], env=env, capture_output=True,
                         text=True, timeout=TOOL_TIMEOUT, check=True)
    return Path(run.stdout)


def _run_bounded(command, env, timeout):
    """Runs command in a process group of its own, and ends the whole group
    when it overruns: LibreOffice's starter leaves the office process behind
    it otherwise."""
    with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, start_new_session=True) as process:
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise RuntimeError(f"{command[0]} took more than {timeout} s") from None
        return process.returncode, output


def rtf_to_pdf(office, rtfs, folder, env):
    """Converts the RTF files with one run of headless LibreOffice, with a
    fresh user profile under folder; returns the PDFs, one for each."""
    folder = Path(folder)
    out = folder / "pdf"
    profile = (folder / "office-profile").resolve().as_uri()
    status, output = _run_bounded(
        [str(office), f"-env:UserInstallation={profile}", "--headless", "--norestore",
         "--nolockcheck", "--convert-to", "pdf", "--outdir", str(out)] + [str(r) for r in rtfs],
        env, OFFICE_TIMEOUT)
    pdfs = [out / (Path(rtf).stem + ".pdf") for rtf in rtfs]
    if status != 0 or not all(pdf.exists() for pdf in pdfs):
        raise RuntimeError(f"LibreOffice made no PDF (status {status}):\n{output}")
    return pdfs


def pdf_fonts(pdffonts, pdf):
    """The fonts of a PDF as pdffonts lists them: one dict per font, with
    the columns "name", "type", "emb" and so on; a subset's name keeps its
    six-letter tag ("ABCDEF+name")."""
    run = subprocess.run([str(pdffonts), str(pdf)], capture_output=True, text=True,
                         timeout=TOOL_TIMEOUT, check=True)
    header, rule, *rows = run.stdout.splitlines()
    spans, start = [], 0
    for dashes in rule.split(" "):
        spans.append((start, start + len(dashes)))
        start += len(dashes) + 1
    names = [header[a:b].strip() for a, b in spans]
    # The last column runs to the end of the line.
    spans[-1] = (spans[-1][0], None)
    return [{name: row[a:b].strip() for name, (a, b) in zip(names, spans)} for row in rows]


def base_font_name(name):
    """The font name without a subset tag."""
    tag, plus, rest = name.partition("+")
    return rest if plus and len(tag) == 6 and tag.isupper() else name


def read_pgm(path):
    """Width, height and pixel bytes of a binary PGM with 8-bit samples."""
    data = path.read_bytes()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P5" or maxval != 255:
        raise ValueError(f"{path}: not an 8-bit binary PGM")
    return width, height, data[pos + 1:pos + 1 + width * height]
