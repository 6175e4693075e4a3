"""Checkpoints from the command line: --save-checkpoint writes one folder per
checkpoint object when the run ends, --restore-checkpoint reads them back
after reset; a directory that cannot serve is refused with one line, and a
restore that succeeds says what its objects reported."""
import json
import os
import pathlib
import tempfile

import pytest

RUN = ("--run-time", "0.0001")


@pytest.fixture
def saved(run, tmp_path):
    """A checkpoint of a short run, and the object folders in it (beside
    them the record of the platform it was saved from)."""
    directory = tmp_path / "checkpoint"
    result = run("--save-checkpoint", str(directory), *RUN)
    assert result.returncode == 0, result.stderr
    assert (directory / "platform.json").is_file()
    return directory, sorted(name for name in os.listdir(directory) if (directory / name).is_dir())


def test_a_saved_run_is_restored_by_the_next(run, saved):
    directory, objects = saved
    assert not [name for name in objects if name.startswith(".")], "no temporary folder is left"
    result = run("--restore-checkpoint", str(directory), *RUN)
    assert result.returncode == 0, result.stderr
    assert "error" not in result.stderr and "warning" not in result.stderr, result.stderr


def test_a_corrupted_file_is_refused_before_the_run(run, saved):
    directory, objects = saved
    if not objects:
        pytest.skip("the platform's tree has no checkpoint object yet")
    root = directory / objects[0] / "root"
    root.write_text('{"component": ')
    result = run("--restore-checkpoint", str(directory), *RUN)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        f"error: cannot restore the checkpoint object '{objects[0]}' from '{root}': Error: Error parsing JSON"]


def test_a_folder_of_no_object_is_a_warning(run, saved):
    directory, _ = saved
    (directory / "gone.ram").mkdir()
    result = run("--restore-checkpoint", str(directory), *RUN)
    assert result.returncode == 0, result.stderr
    assert result.stderr.splitlines() == [
        f"warning: the checkpoint directory '{directory}' holds 'gone.ram', "
        "which is no checkpoint object of this platform"]


@pytest.mark.parametrize("option, prepare, reason", [
    ("--save-checkpoint", lambda d: (d.mkdir(), (d / "kept").write_text("mine")),
     "the directory is not empty (nothing is overwritten)"),
    ("--save-checkpoint", lambda d: d.write_text("mine"), "not a directory"),
    ("--restore-checkpoint", lambda d: None, "no such directory"),
])
def test_a_directory_that_cannot_serve_is_refused_at_start_up(run, tmp_path, option, prepare, reason):
    directory = tmp_path / "checkpoint"
    prepare(directory)
    before = sorted(os.listdir(tmp_path))
    result = run(option, str(directory), *RUN)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [f"error: invalid {option} value '{directory}': {reason}"]
    assert sorted(os.listdir(tmp_path)) == before
    if (directory / "kept").exists():
        assert (directory / "kept").read_text() == "mine"


def test_help_lists_both_options(run):
    text = run("--help").stdout
    assert "    --save-checkpoint DIR    When the run ends, save a checkpoint into DIR (made\n" in text
    assert "    --restore-checkpoint DIR After reset, restore the checkpoint saved in DIR\n" in text


def memory_objects(directory, objects):
    """The saved objects that are memories: a "data" stream beside "root"."""
    return [name for name in objects if (directory / name / "data").exists()]


def test_a_fifo_as_stream_is_refused_at_once(run, saved):
    directory, objects = saved
    root = directory / objects[0] / "root"
    root.unlink()
    os.mkfifo(root)
    result = run("--restore-checkpoint", str(directory), *RUN, timeout=60)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        f"error: cannot restore the checkpoint object '{objects[0]}' from '{root}': Error: Failed to read stream"]


def test_a_region_outside_the_device_is_refused_before_the_run(run, saved):
    directory, objects = saved
    memory = memory_objects(directory, objects)[0]
    root = directory / memory / "root"
    text = root.read_text()
    regions = '"regions" : ['
    assert regions in text, text
    root.write_text(text.replace(regions, regions + '{"base" : 4294967296, "size" : 1}' +
                                 ("," if '"base"' in text else ""), 1))
    data = directory / memory / "data"
    data.write_bytes(b"\x55" + data.read_bytes())
    result = run("--restore-checkpoint", str(directory), *RUN, "--statistics", timeout=60)
    assert result.returncode == 1
    lines = result.stderr.splitlines()
    assert len(lines) == 1, result.stderr
    assert lines[0].startswith(f"error: cannot restore the checkpoint object '{memory}' from '{root}': "
                               "region 0 (base 0x100000000, size 1) lies outside the device's "), lines[0]
    assert "simulated time" not in result.stdout


def save_refusal(run, directory):
    result = run("--save-checkpoint", str(directory), *RUN, timeout=60)
    assert result.returncode == 1
    assert len(result.stderr.splitlines()) == 1, result.stderr
    return result.stderr.strip()


def test_a_symbolic_link_as_save_directory_is_refused_at_start_up(run, tmp_path):
    (tmp_path / "real").mkdir()
    os.symlink(tmp_path / "real", tmp_path / "checkpoint")
    assert save_refusal(run, tmp_path / "checkpoint") == (
        f"error: invalid --save-checkpoint value '{tmp_path}/checkpoint': it is a symbolic link")


def test_a_save_directory_of_another_user_is_refused_at_start_up(run, tmp_path):
    if os.geteuid() != 0:
        pytest.skip("giving a folder to another user needs root")
    directory = tmp_path / "checkpoint"
    directory.mkdir()
    os.chown(directory, 65534, 65534)  # nobody
    assert save_refusal(run, directory) == (
        f"error: invalid --save-checkpoint value '{directory}': the directory belongs to another user")


def test_a_save_directory_that_cannot_be_made_is_refused_at_start_up(run):
    parent = pathlib.Path(tempfile.mkdtemp(prefix="read-only-", dir="/tmp"))
    try:
        parent.chmod(0o555)
        # Root writes anywhere: the program then runs as nobody, for whom the folder is read-only.
        as_nobody = {"user": 65534, "group": 65534} if os.geteuid() == 0 else {}
        result = run("--save-checkpoint", str(parent / "checkpoint"), *RUN, timeout=60, **as_nobody)
        assert result.returncode == 1
        assert result.stderr.splitlines() == [
            f"error: invalid --save-checkpoint value '{parent}/checkpoint': "
            f"cannot be made: '{parent}' is not a writable directory"]
    finally:
        parent.rmdir()


@pytest.mark.parametrize("count", [1, 24])
def test_a_monitor_table_of_another_length_is_restored_with_the_monitors_warning(run, saved, count):
    directory, objects = saved
    monitor = next(name for name in objects
                   if json.loads((directory / name / "root").read_text())["component"] == "QFXBusExclusiveMonitor")
    root = directory / monitor / "root"
    saved_root = json.loads(root.read_text())
    table = saved_root["impl"]["monitors"]
    assert len(table) == 8, "the board's monitors hold 8 entries"
    saved_root["impl"]["monitors"] = (table * 3)[:count]
    root.write_text(json.dumps(saved_root))
    result = run("--restore-checkpoint", str(directory), *RUN)
    assert result.returncode == 0, result.stderr
    assert result.stderr.splitlines() == [
        f"warning: restoring the checkpoint object '{monitor}': Warning: Monitor configured for 8 monitors, "
        f"but {count} found in checkpoint. Restoring first {min(count, 8)} monitors."]
    assert "Checkpoint restored from" in result.stdout
