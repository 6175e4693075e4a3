"""Checkpoints from the command line: --save-checkpoint writes one folder per
checkpoint object when the run ends, --restore-checkpoint reads them back
after reset; a directory that cannot serve is refused with one line."""
import os

import pytest

RUN = ("--run-time", "0.0001")


@pytest.fixture
def saved(run, tmp_path):
    """A checkpoint of a short run, and the object folders in it."""
    directory = tmp_path / "checkpoint"
    result = run("--save-checkpoint", str(directory), *RUN)
    assert result.returncode == 0, result.stderr
    assert directory.is_dir()
    return directory, sorted(os.listdir(directory))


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
