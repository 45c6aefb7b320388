"""The score tables in-process, against SQLite and against a PostgreSQL
server of the test's own: schema versions, bans, export and import, backup
and restore."""
import io
import os
import shutil
import tempfile
import unittest

from harness import Postgres, query
from quillhop_scores import migrations, store


def record(ident, name, scores):
    return {"id": ident, "name": name, "scores": list(scores)}


class StoreCases:
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qh-store-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.db = self.new_database()

    def open(self, **kw):
        s = store.open_store(self.db, **kw)
        self.addCleanup(s.reset)
        return s

    def top(self, s, speed=1):
        return [(name, score) for name, score, _ in s.top(speed, 10)]

    def test_schema_versions_move_forward_once(self):
        old = self.open(upto=1)
        self.assertEqual(old.version, 1)
        c = old.conn()
        for name in ("RUDE WORD", "FORGED 0"):
            old.run(c, "INSERT INTO banned_names (name) VALUES (?)", (name,))
        old.run(c, "INSERT INTO players (player, name) VALUES ('ALICEA', 'ALICE')")
        old.run(c, "INSERT INTO best (player, speed, score, at) VALUES ('ALICEA', 1, 300, 1)")
        old.reset()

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
        s.reset()

        # Once at the latest version, opening writes nothing.
        with self.assertNoLogs("quillhop_scores.migrations"):
            self.open()
        # A database of a newer service is refused, not guessed at.
        s.run(s.conn(), "UPDATE schema_version SET version = ?", (migrations.latest() + 1,))
        s.reset()
        with self.assertRaisesRegex(ValueError, "newer than this service"):
            store.open_store(self.db)

    def test_administration_refuses_a_database_without_score_tables(self):
        with self.assertRaisesRegex(ValueError, "no score tables|no database file"):
            store.open_store(self.empty_database(), create=False)


class SqliteStoreTest(StoreCases, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp, "scores.sqlite3")

    def empty_database(self):
        return os.path.join(self.tmp, "mistyped.sqlite3")

    def test_administration_refuses_a_database_without_score_tables(self):
        super().test_administration_refuses_a_database_without_score_tables()
        self.assertFalse(os.path.exists(self.empty_database()), "a mistyped name made a database")


class PostgresStoreTest(StoreCases, unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        why = Postgres.missing()
        if why:
            raise unittest.SkipTest(why)
        cls.server = Postgres()

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()

    def new_database(self):
        return self.server.new_database()

    def empty_database(self):
        return self.server.new_database()


if __name__ == "__main__":
    unittest.main(verbosity=2)
