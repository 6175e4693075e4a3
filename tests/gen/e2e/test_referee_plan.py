"""The referee's plan, cut in parts (one a round, or one a shard of a run):
the parts are disjoint and together draw every function of every target,
every function notified to every instance and every opening."""
import pytest

from referee_moves import Actor, World

TARGETS = {"cpu0": 3, "device": 7}
# Lengths chosen so that no number of parts divides them all evenly.
FUNCTIONS = {3: {f"cpu_{n}": {} for n in range(50)}, 7: {f"dev_{n}": {} for n in range(11)}}


def plan_items(world, number):
    calls, notified, openings, _ = world.planned(number)
    return {("call", *call) for call in calls} | {("notified", name) for name in notified} | \
        {("opening", name) for name in openings}


@pytest.mark.parametrize("parts", [1, 2, 3, 4, 7])
def test_the_parts_of_a_plan_are_disjoint_and_draw_it_all(parts):
    world = World(TARGETS, FUNCTIONS, {}, 0)
    world.parts = parts
    every = {("call", label, name) for label, inst_id in TARGETS.items() for name in FUNCTIONS[inst_id]} | \
        {("notified", name) for functions in FUNCTIONS.values() for name in functions} | \
        {("opening", name) for name, _ in Actor.OPENINGS}
    drawn = [plan_items(world, number) for number in range(parts)]
    assert set().union(*drawn) == every
    assert sum(map(len, drawn)) == len(every), "a part draws what another draws"
    assert plan_items(world, parts + 1) == drawn[1 % parts], "round n draws part n modulo the parts"


def test_a_run_counts_and_names_what_its_plan_did_not_draw():
    world = World(TARGETS, FUNCTIONS, {}, 0)
    world.parts = 2
    (first_label, first_name), *rest = world.planned(0)[0]
    for label, name in rest:
        world.tried(label, name)
    assert f"{first_name} on {first_label}" in world.missed([0])
    assert f"{len(rest)} of {len(rest) + 1} functions on the targets" in world.plan_report([0])
