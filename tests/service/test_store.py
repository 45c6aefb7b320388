"""The score tables in-process, against SQLite and against a PostgreSQL
server of the test's own: schema versions, bans, export and import, backup
and restore."""
import io
import os
import shutil
import tempfile
import unittest

from harness import Postgres, PostgresDatabase, query
from quillhop_scores import backup, migrations, replays, store, verify


def record(ident, name, scores):
    return {"id": ident, "name": name, "scores": list(scores)}


class StoreCases:
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qh-store-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.db = self.new_database()

    def open(self, **kw):
        s = store.open_store(self.db, **kw)
        self.addCleanup(s.close)
        return s

    def top(self, s, speed=1):
        return [(name, score) for name, score, _ in s.top(speed, 10)]

    def test_schema_versions_move_forward_once(self):
        old = self.open(upto=1)
        self.assertEqual(old.version, 1)
        with old.connection() as c:
            for name in ("RUDE WORD", "FORGED 0"):
                old.run(c, "INSERT INTO banned_names (name) VALUES (?)", (name,))
            old.run(c, "INSERT INTO players (player, name) VALUES ('ALICEA', 'ALICE')")
            old.run(c, "INSERT INTO best (player, speed, score, at) VALUES ('ALICEA', 1, 300, 1)")
        old.close()

        with self.assertLogs("quillhop_scores.migrations") as logged:
            s = self.open()
        self.assertEqual(s.version, migrations.latest())
        self.assertEqual([line.split(":")[-2] for line in logged.output],
                         ["schema version %d" % v for v in range(2, migrations.latest() + 1)])
        self.assertEqual(query(self.db, "SELECT version FROM schema_version"), [(migrations.latest(),)])
        # What the earlier layout held is still there and still applies.
        self.assertEqual(self.top(s), [("ALICE", 300)])
        self.assertEqual(s.bans(), ([], ["FORGED 0", "RUDE WORD"]))
        with self.assertRaises(store.Refused):
            s.submit(record("BOBBYB", "F0rged-O", [1, 0, 0]))
        s.close()

        # Once at the latest version, opening writes nothing.
        with self.assertNoLogs("quillhop_scores.migrations"):
            self.open()
        # A database of a newer service is refused, not guessed at.
        with s.connection() as c:
            s.run(c, "UPDATE schema_version SET version = ?", (migrations.latest() + 1,))
        s.close()
        with self.assertRaisesRegex(ValueError, "newer than this service"):
            store.open_store(self.db)

    def test_name_bans_match_the_letters_not_the_text(self):
        s = self.open()
        s.submit(record("ALICEA", "ALICE", [300, 0, 0]))
        self.assertEqual(s.remove(name="FORGED 0", ban=True), 0)
        for name in ("FORGED 0", "FORGED  0", "FORGED-0", "F0RGED 0", "forged_O", "F0rg3d O"):
            with self.subTest(name=name):
                with self.assertRaises(store.Refused) as refused:
                    s.submit(record("MALLORY", name, [900, 0, 0]))
                self.assertEqual(refused.exception.status, 403)
        # Other names are not caught by the likeness.
        for name in ("FORGED 1", "FORGER 0", "ALICE"):
            with self.subTest(name=name):
                s.submit(record("BOBBY" + "ABC"[len(name) % 3], name, [10, 0, 0]))
        # Banning a name removes every identity that goes by a likeness of it.
        s.submit(record("CAROLC", "Rude-W0rd", [500, 0, 0]))
        self.assertEqual(s.remove(name="rude word", ban=True), 1)
        self.assertNotIn(("Rude-W0rd", 500), self.top(s))
        self.assertEqual(s.bans(), ([], ["FORGED 0", "rude word"]))
        self.assertEqual(s.unban(name="F0RGED-O"), 1)
        s.submit(record("MALLORY", "FORGED-0", [900, 0, 0]))

    def test_an_import_does_not_undo_bans(self):
        s = self.open()
        for ident, name, best in (("ALICEA", "ALICE", 300), ("BOBBYB", "BOB", 900), ("CAROLC", "RUDE WORD", 800)):
            s.submit(record(ident, name, [best, best, best]))
        before = io.StringIO()
        s.export_csv(before)
        s.remove(ident="BOBBYB", ban=True)
        s.remove(name="rude w0rd", ban=True)
        self.assertEqual(s.import_csv(io.StringIO(before.getvalue())), (3, 6))
        for speed in (1, 2, 3):
            self.assertEqual(self.top(s, speed), [("ALICE", 300)])
        self.assertEqual(s.bans(), (["BOBBYB"], ["rude w0rd"]))
        # The ban still refuses the identity's submissions.
        with self.assertRaises(store.Refused):
            s.submit(record("BOBBYB", "BOB", [1000, 0, 0]))

    def fill(self, s):
        """A little of everything a database holds."""
        s.submit(record("ALICEA", "ALICE", [300, 7, 0]), now=1000)
        s.submit(record("ALICEA", "ALICIA", [300, 7, 0]), now=1000 + s.rules.rename_interval)
        s.submit(record("BOBBYB", "BOB", [900, 0, 5]), now=2000)
        s.submit(record("CAROLC", "CAROL", [0, 0, 0]), now=3000)  # never scored
        s.submit(record("DAVEDD", "RUDE WORD", [800, 0, 0]), now=4000)
        s.remove(ident="BOBBYB", ban=True)
        s.remove(name="rude w0rd", ban=True)
        # A verified round, its replay's bytes binary.
        replays.store_round(s, record("ALICEA", "ALICIA", [300, 7, 0]), verify.Round(300, 4000, 1, "5:0:5:11", "1"),
                            bytes(range(256)) * 4, now=5000)

    def backup_text(self, database):
        s = store.open_store(database)
        self.addCleanup(s.close)
        out = io.StringIO()
        backup.backup(s, out)
        return out.getvalue()

    def test_a_backup_restores_everything_into_either_kind_of_database(self):
        self.fill(self.open())
        text = self.backup_text(self.db)
        self.assertIn('"player", "name", "renamed_at", "banned"', text)
        for target in (self.new_database(), self.other_kind()):
            with self.subTest(target=target.split(":")[0]):
                counts = backup.restore(target, io.StringIO(text))
                self.assertEqual(counts, {"best": 2, "name_bans": 1, "players": 3, "replays": 1, "rounds": 1})
                self.assertEqual(self.backup_text(target), text)
                restored = store.open_store(target)
                self.addCleanup(restored.close)
                with self.assertRaises(store.Refused):
                    restored.submit(record("BOBBYB", "BOB", [1000, 0, 0]))
                with self.assertRaises(store.Refused):
                    restored.submit(record("EVEEEE", "Rude Word", [1000, 0, 0]))
                # Never over data: a second restore is refused whole.
                with self.assertRaisesRegex(ValueError, "already holds data"):
                    backup.restore(target, io.StringIO(text))
                self.assertEqual(self.backup_text(target), text)

    def test_a_backup_of_an_earlier_version_is_brought_forward(self):
        old = self.open(upto=1)
        with old.connection() as c:
            old.run(c, "INSERT INTO banned_names (name) VALUES ('RUDE WORD')")
        old.close()
        text = self.backup_text_at(self.db)
        target = self.other_kind()
        backup.restore(target, io.StringIO(text))
        restored = store.open_store(target)
        self.addCleanup(restored.close)
        self.assertEqual(restored.version, migrations.latest())
        with self.assertRaises(store.Refused):
            restored.submit(record("EVEEEE", "Rude W0rd", [1000, 0, 0]))

    def backup_text_at(self, database):
        # Without bringing the database forward first.
        s = store.open_store(database, upto=1)
        self.addCleanup(s.close)
        out = io.StringIO()
        backup.backup(s, out)
        return out.getvalue()

    def test_refused_backups(self):
        for what, text in (("not a backup", "player,name,speed,score,at\n"),
                           ("newer", '{"quillhop_scores_backup": 1, "schema_version": 999}\n'),
                           ("unknown table", '{"quillhop_scores_backup": 1, "schema_version": 2}\n'
                                             '{"table": "x", "columns": ["a"]}\n[1]\n'),
                           ("row too short", '{"quillhop_scores_backup": 1, "schema_version": 2}\n'
                                             '{"table": "name_bans", "columns": ["name_key", "name"]}\n["A"]\n')):
            with self.subTest(what):
                target = self.new_database()
                with self.assertRaises(ValueError):
                    backup.restore(target, io.StringIO(text))

    def test_pruning_removes_only_players_that_never_scored(self):
        s = self.open()
        self.fill(s)
        s.submit(record("FRESHF", "FRESH", [0, 0, 0]), now=10_000)
        self.assertEqual(s.prune(5000), 1)
        self.assertEqual(sorted(p for (p,) in query(self.db, "SELECT player FROM players")),
                         ["ALICEA", "BOBBYB", "FRESHF"])

    def test_administration_refuses_a_database_without_score_tables(self):
        with self.assertRaisesRegex(ValueError, "no score tables|no database file"):
            store.open_store(self.empty_database(), create=False)


class SqliteStoreTest(StoreCases, unittest.TestCase):

    def empty_database(self):
        return os.path.join(self.tmp, "mistyped.sqlite3")

    def new_database(self):
        self.count = getattr(self, "count", 0) + 1
        return os.path.join(self.tmp, "scores%d.sqlite3" % self.count)

    def other_kind(self):
        if Postgres.missing():
            self.skipTest(Postgres.missing())
        if not hasattr(SqliteStoreTest, "server"):
            SqliteStoreTest.server = Postgres()
        return SqliteStoreTest.server.new_database()

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "server"):
            cls.server.stop()

    def test_administration_refuses_a_database_without_score_tables(self):
        super().test_administration_refuses_a_database_without_score_tables()
        self.assertFalse(os.path.exists(self.empty_database()), "a mistyped name made a database")


class PostgresStoreTest(PostgresDatabase, StoreCases, unittest.TestCase):
    def empty_database(self):
        return self.server.new_database()

    def other_kind(self):
        self.count = getattr(self, "count", 0) + 1
        return os.path.join(self.tmp, "other%d.sqlite3" % self.count)

    def test_the_top_five_are_picked_from_the_index_before_the_join(self):
        # The join to the names must come after the five rows are picked:
        # walking the join in score order read thousands of rows per reply.
        s = self.open()
        with s.connection() as c:
            s.run(c, "INSERT INTO players (player, name) SELECT 'P' || i, 'N' || i FROM generate_series(1, 20000) i")
            s.run(c, "INSERT INTO best (player, speed, score, at) SELECT 'P' || i, sp, mod(i * 7919, 100000), i"
                     " FROM generate_series(1, 20000) i, generate_series(1, 3) sp")
            s.run(c, "ANALYZE")
            plan = s.run(c, "EXPLAIN (ANALYZE, FORMAT JSON) " + store.TOP_ALL).fetchone()[0][0]["Plan"]

        def nodes(node, above=()):
            yield node, above
            for child in node.get("Plans", []):
                yield from nodes(child, above + (node["Node Type"],))
        scans = [(n, above) for n, above in nodes(plan) if n.get("Relation Name") == "best"]
        self.assertEqual(len(scans), 3)
        for scan, above in scans:
            self.assertEqual(scan["Index Name"], "best_rank")
            self.assertLessEqual(scan["Actual Rows"], 5)
            # The limit sits right above the scan, not above a join.
            self.assertEqual(above[-1], "Limit", above)
        self.assertLessEqual(sum(n.get("Actual Rows", 0) * n.get("Actual Loops", 1)
                                 for n, _ in nodes(plan) if n.get("Relation Name") == "players"), 15)


if __name__ == "__main__":
    unittest.main(verbosity=2)
