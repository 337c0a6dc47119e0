"""What the truth-set scripts share: installing their Debian packages when missing, drawing
coverage at a supersampled size, and writing straight RGBA with the smallest PNG encoding PIL
offers. PIL is imported where it is used: the scripts import this module before they have made
sure PIL is installed."""

import os
import subprocess
import sys

# The parts of the set: tune pictures lie in the set's folder, holdout pictures in holdout/.
TUNE = "tune"
HOLDOUT = "holdout"

# Drawn coverage is made at this many times the final size and area-averaged down, so that
# edges carry true fractional alpha.
SUPERSAMPLE = 4


def ensure_debian_packages(packages):
    """Installs the packages that dpkg does not list as installed (needs root or sudo)."""
    missing = [p for p in packages
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout != "install ok installed"]
    if not missing:
        return
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(prefix + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(prefix + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)


def coverage_canvas(width, height):
    """A greyscale canvas at the supersampled size of a width × height picture: 255 where the
    drawing covers."""
    from PIL import Image
    return Image.new("L", (width * SUPERSAMPLE, height * SUPERSAMPLE), 0)


def coverage_layer(coverage, colour):
    """Area-averages the supersampled coverage to the final size and makes it the alpha of a
    layer of one flat colour."""
    from PIL import Image
    size = (coverage.width // SUPERSAMPLE, coverage.height // SUPERSAMPLE)
    alpha = coverage.resize(size, Image.Resampling.BOX)
    layer = Image.new("RGBA", size, colour + (0,))
    layer.putalpha(alpha)
    return layer


def save_rgba_png(image, path):
    image.convert("RGBA").save(path, optimize=True)
    print(f"{os.path.relpath(path, os.path.dirname(os.path.abspath(__file__)))}: {image.width}x{image.height}",
          file=sys.stderr)
